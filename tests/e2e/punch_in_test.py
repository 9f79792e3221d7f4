#!/usr/bin/env python3
"""End to end: a punch-in at half speed in the chart editor of the real program.

Starts `zuvalo-stepgen --edit CHART MUSIC`, slows the playback to 0.5x ("[" twice), steps to
the note at 2000 ms (Tab) and sets the in point there (I), steps to the note at 4000 ms and sets
the out point (O), then starts the punch-in (R): the music plays from 0 ms at half speed. Once it
is well inside the range, five lane keys go at known intervals; the punch-in ends by itself past
the out point (the title gains its unsaved mark) and Ctrl+S saves. The saved chart must hold the
notes outside the range exactly as they were (the one at the out point among them: the range
ends before it) and, inside it, the letters sent with gaps equal to the sent gaps times 0.5
within 1 ms.

As in the recording test, each press is read at the song position for the instant the X server
stamped its key; only when the music stalled and the gaps are off is the run tried again.

Usage: punch_in_test.py PATH_TO_ZUVALO_STEPGEN
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import (  # noqa: E402
    Program, check, check_timing, chord, gap_range, log, read_steps, wait_title,
)
from soundwatch import SoundWatch, describe  # noqa: E402
from xdriver import now_ms  # noqa: E402

CHART = b"L 1000\r\nA 2000\r\nX 2600\r\nY 3200\r\nB 4000\r\nR 5000\r\n"
OUTSIDE = [("L", 1000), ("B", 4000), ("R", 5000)]
IN_MS, OUT_MS = 2000, 4000
RATE = 0.5
TITLE = "Chart Editor - take.zvl"
# The first press this long (wall time) after R: song 2400 ms at half speed, with 800 ms of
# wall time for the playback to get going before it would fall before the in point.
FIRST_PRESS_MS = 4800
# The presses: key, letter expected, gap before the next press (ms of wall time).
PRESSES = [("z", "L", 310), ("Right", "B", 270), ("Left", "A", 385), ("Up", "Y", 250),
           ("x", "R", None)]
TOLERANCE_MS = 1.0
HOLD_MS = 40


def play_presses(x, start):
    """Sends PRESSES on schedule from FIRST_PRESS_MS after `start`; returns the (before, after)
    times of each key-down (the server had it between the two)."""
    sent = []
    due = start + FIRST_PRESS_MS
    for key, _, gap in PRESSES:
        delay = due - now_ms()
        if delay > 0:
            time.sleep(delay / 1000)
        before, after = x.key_down(key)
        time.sleep(HOLD_MS / 1000)
        x.key_up(key)
        sent.append((before, after))
        if gap is not None:
            due = after + gap
    return sent


def gap_errors(sent, inside):
    """For each gap, how far the chart's gap lies outside the sent gap's range times RATE."""
    log("press  sent gap  x0.5 range      chart gap  error  outside (ms)")
    outside = []
    for i in range(1, len(sent)):
        got = inside[i][1] - inside[i - 1][1]
        low, high, nominal, off = gap_range(sent[i - 1], sent[i], got, RATE)
        outside.append((off, i))
        log(f"{i:5d}  {nominal / RATE:8.2f}  {low:7.2f}..{high:7.2f}  {got:9d}  "
            f"{got - nominal:+6.2f}  {off:7.2f}")
    return outside


def test(binary, workdir):
    x = harness.require_display()
    harness.require_sound()
    chart, music = harness.write_chart_and_tone(workdir, CHART, 8)

    with Program(binary, workdir, x, args=("--edit", chart, music)) as program:
        window = x.find_window(TITLE)
        harness.focus(x, window)

        chord(x, ["bracketleft", "bracketleft"])
        chord(x, ["Home", "Tab", "Tab", "i", "Tab", "Tab", "Tab", "o"])
        with SoundWatch(os.path.join(workdir, "played.raw")) as watch:
            started = x.tap("r")[1]
            sent = play_presses(x, started)
            wait_title(x, window, TITLE + "*", timeout=15)
            ended = now_ms() - started
            gaps = watch.gaps()
        log(f"the punch-in ended {ended:.0f} ms after R (its out point: "
            f"{OUT_MS / RATE:.0f} ms of wall time); gaps in the music: {describe(gaps) or 'none'}")
        chord(x, ["s"], "Control_L")
        wait_title(x, window, TITLE)

        steps = read_steps(chart)
        log(f"saved: {steps}")
        outside = [s for s in steps if not IN_MS <= s[1] < OUT_MS]
        inside = [s for s in steps if IN_MS <= s[1] < OUT_MS]
        check(outside == OUTSIDE, f"the notes outside the range are {outside}, not {OUTSIDE}")
        letters = [letter for letter, _ in inside]
        expected = [letter for _, letter, _ in PRESSES]
        check(letters == expected, f"the range holds {inside}, sent the letters {expected}")
        log(f"first press at {inside[0][1]} ms of the song, sent {FIRST_PRESS_MS} ms after R")
        worst, at = max(gap_errors(sent, inside))
        # A stall of the music holds the song position for its length times the rate.
        check_timing(worst <= TOLERANCE_MS,
                     f"the gap before press {at} is off by {worst:.2f} ms (> {TOLERANCE_MS})",
                     gaps, (worst - TOLERANCE_MS) / RATE)

        x.close_window(window)
        code = program.wait_exit(10)
        check(code == 0, f"the program ended with {code}")


if __name__ == "__main__":
    harness.run(lambda workdir: test(sys.argv[1], workdir))
