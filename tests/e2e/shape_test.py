#!/usr/bin/env python3
"""End to end: a chart shaped in the chart editor of the real program, driven by keys.

Starts `zuvalo-stepgen --edit CHART MUSIC` on three notes with a 120 BPM map beside the chart,
selects and copies every note (Ctrl+A, Ctrl+C), steps to the last note (Home, Tab, Tab, Tab),
opens one grid line of time there (Ctrl+I: a quarter beat, 125 ms, moves that note later),
pastes the copy at the cursor (Ctrl+V), mirrors the pasted notes (Ctrl+H) and saves (Ctrl+S).
The saved file must hold the first two notes as they were, the last one 125 ms later and the
mirrored copy from the cursor on, in CR LF lines.

Usage: shape_test.py PATH_TO_ZUVALO_STEPGEN
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import Program, check, chord, log, wait_title  # noqa: E402

CHART = b"L 1000\r\nA 1250\r\nX 4000\r\n"
TEMPO = b"# BEAT_MS BPM BEATS_PER_BAR\n0 120.000 4\n"
# The copy lands on 4000 (the cursor), mirrored: L->R, A->B, X->Y.
EXPECTED = b"L 1000\r\nA 1250\r\nR 4000\r\nX 4125\r\nB 4250\r\nY 7000\r\n"
TITLE = "Chart Editor - take.zvl"


def test(workdir):
    x = harness.require_display()
    harness.require_sound()
    chart, music = harness.write_chart_and_tone(workdir, CHART, 8)
    with open(os.path.splitext(chart)[0] + ".tempo", "wb") as f:
        f.write(TEMPO)

    with Program(sys.argv[1], workdir, x, args=("--edit", chart, music)) as program:
        window = x.find_window(TITLE)
        harness.focus(x, window)

        chord(x, ["a"], "Control_L")
        chord(x, ["c"], "Control_L")
        chord(x, ["Home", "Tab", "Tab", "Tab"])
        chord(x, ["i"], "Control_L")
        wait_title(x, window, TITLE + "*")
        chord(x, ["v"], "Control_L")
        chord(x, ["h"], "Control_L")
        chord(x, ["s"], "Control_L")
        wait_title(x, window, TITLE)
        with open(chart, "rb") as f:
            saved = f.read()
        log(f"saved: {saved!r}")
        check(saved == EXPECTED, f"the saved chart is {saved!r}, not {EXPECTED!r}")

        x.close_window(window)
        code = program.wait_exit(10)
        check(code == 0, f"the program ended with {code}")


if __name__ == "__main__":
    harness.run(test)
