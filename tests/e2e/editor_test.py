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

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import Program, check, chord, log, wait_title  # noqa: E402

CHART = b"# by hand\r\nL 1000\r\nA 2000\r\nX 3000\r\n"
EXPECTED = b"# by hand\r\nA 2011\r\nX 3011\r\n"
TITLE = "Chart Editor - take.zvl"


def test(workdir):
    x = harness.require_display()
    harness.require_sound()
    chart, music = harness.write_chart_and_tone(workdir, CHART, 5)

    with Program(sys.argv[1], workdir, x, args=("--edit", chart, music)) as program:
        window = x.find_window(TITLE)
        harness.focus(x, window)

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
