/*
 * Types lane keys into a window over its own X connection and brackets each key-down between two
 * readings of the song's position. Each press reads, sends, waits for the server and reads again,
 * so a note can later be measured against that interval. The caller is blocked until the presses
 * run out, stop is set or the position reaches lastKeyMs.
 */
#include "XKeySender.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <random>
#include <thread>

namespace zuvalo::bench {

std::vector<SentKey> SendLaneKeys(unsigned long window, int presses,
                                  const std::function<std::int32_t()>& position,
                                  const std::atomic<bool>& stop, std::chrono::milliseconds period,
                                  const std::function<double()>& exactPosition,
                                  std::int32_t lastKeyMs) {
    std::vector<SentKey> sent;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return sent;
    }
    const KeySym keys[] = {XK_z, XK_Left, XK_Down, XK_Up, XK_Right, XK_x};
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> hold(15, 25);
    std::uniform_int_distribution<int> pause(20, 40);
    const auto start = Clock::now();
    for (int i = 0; i < presses && !stop; ++i) {
        if (period.count() > 0) {
            // Deadlines count from start, so a late press does not shift later ones: with a 100 ms
            // period, press 3 is due at 300 ms regardless.
            std::this_thread::sleep_until(start + i * period);
        }
        const KeyCode code = XKeysymToKeycode(display, keys[i % 6]);
        const std::int32_t before = position();
        // Leaving here, before the key-down, leaves no key held.
        if (before >= lastKeyMs) {
            break;
        }
        const double exactBefore = exactPosition ? exactPosition() : before;
        const Clock::time_point at = Clock::now();
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XSync(display, False); // the server has taken (and stamped) the key
        const std::int32_t after = position();
        sent.push_back({before, after, at, exactBefore,
                        exactPosition ? exactPosition() : static_cast<double>(after)});
        std::this_thread::sleep_for(std::chrono::milliseconds(hold(random)));
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        // Without the flush the key-up could sit in Xlib's buffer through the pause, lengthening
        // the hold.
        XFlush(display);
        if (period.count() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        }
    }
    XCloseDisplay(display);
    return sent;
}

} // namespace zuvalo::bench
