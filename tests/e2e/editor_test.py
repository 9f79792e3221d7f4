#!/usr/bin/env python3
"""End to end: the chart editor of the real program, driven by keys as a user would.

Starts `zuvalo-stepgen --edit CHART MUSIC`, selects every note and moves them 11 ms later
(Alt+Shift+Down, then Alt+Down), goes to the start (Home), steps to the first note (Tab) and
deletes it, steps to the next and deletes that too, undoes the second delete (Ctrl+Z) and saves
(Ctrl+S). The saved file must hold exactly the line the editor could not read, then the two
notes left, moved, in CR LF lines; the title must lose its unsaved mark, and closing the window
must then end the program without a question.

Usage: editor_test.py PATH_TO_ZUVALO_STEPGEN
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import Program, check, log  # noqa: E402

CHART = b"# by hand\r\nL 1000\r\nA 2000\r\nX 3000\r\n"
EXPECTED = b"# by hand\r\nA 2011\r\nX 3011\r\n"
TITLE = "Chart Editor - take.zvl"


def chord(x, keys, *modifiers):
    """Holds the modifiers, taps each key, releases the modifiers."""
    for modifier in modifiers:
        x.key_down(modifier)
    for key in keys:
        x.tap(key)
    for modifier in reversed(modifiers):
        x.key_up(modifier)
    time.sleep(0.05)


def wait_title(x, window, title, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if x.title(window) == title:
            return
        time.sleep(0.05)
    check(False, f"the title is {x.title(window)!r}, not {title!r}")


def test(workdir):
    x = harness.require_display()
    harness.require_sound()
    chart = os.path.join(workdir, "take.zvl")
    with open(chart, "wb") as f:
        f.write(CHART)
    music = os.path.join(workdir, "track.wav")
    harness.make_tone(music, 5)

    with Program(sys.argv[1], workdir, x, args=("--edit", chart, music)) as program:
        window = x.find_window(TITLE)
        left, top, width, height = x.client_geometry(window)
        x.move_to(left + width // 2, top + height // 2)  # the keyboard focus follows the pointer
        deadline = time.monotonic() + 10
        while not x.has_focus(window) and time.monotonic() < deadline:
            time.sleep(0.05)

        chord(x, ["a"], "Control_L")
        chord(x, ["Down"], "Alt_L", "Shift_L")
        chord(x, ["Down"], "Alt_L")
        wait_title(x, window, TITLE + "*")
        chord(x, ["Home", "Tab", "Delete", "Tab", "Delete"])
        chord(x, ["z"], "Control_L")
        chord(x, ["s"], "Control_L")
        wait_title(x, window, TITLE)
        with open(chart, "rb") as f:
            saved = f.read()
        check(saved == EXPECTED, f"the saved chart is {saved!r}, not {EXPECTED!r}")
        log(f"saved: {saved!r}")

        x.close_window(window)
        code = program.wait_exit(10)
        check(code == 0, f"the program ended with {code}")


if __name__ == "__main__":
    harness.run(test)
