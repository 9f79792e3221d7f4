#!/usr/bin/env python3
"""End to end: no take is lost. The real program, with its takes folder in a scratch folder
(XDG_STATE_HOME).

First run: records six lane presses and is killed with SIGKILL mid-capture, at least 200 ms
after the last press (the journal writes within 100 ms); the take's step file in the takes
folder holds every press with the right letter, and gaps between the times equal to the gaps
between the sent presses (within 25 ms: the recording test checks the timing itself; a run in
which the music stalled is tried again); its sidecar says the take did not end.

Second run: records a take and ends it with Escape, saves it with Save Steps, starts again,
records a second take and closes the window in the middle of it: no question is asked and the
program ends. `--takes` then lists all three takes, newest first, with how each ended and where
the first of the second run was saved; `--take N --output FILE` writes each back: the saved one
byte for byte as Save Steps wrote it, and every one byte for byte as its journal holds it, with
".zvl" appended to FILE.

Usage: journal_test.py PATH_TO_ZUVALO_STEPGEN
"""

import glob
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import (  # noqa: E402
    APPLICATION_TITLE, RECORDER_CAPTION, Program, check, check_timing, log, read_steps,
)
from recording_test import (  # noqa: E402
    MUSIC_FILE_BOX, OUTPUT_FILE_BOX, SAVE_STEPS, START_RECORDING, press, wait_countdown,
)
from soundwatch import SoundWatch  # noqa: E402
from xdriver import now_ms  # noqa: E402

GAP_TOLERANCE_MS = 25

# key, letter, gap before the next press (ms)
FIRST_RUN = [("z", "L", 300), ("Left", "A", 350), ("Down", "X", 280), ("Up", "Y", 320),
             ("Right", "B", 300), ("x", "R", None)]
TAKE_A = [("Up", "Y", 300), ("Up", "Y", 250), ("z", "L", None)]
TAKE_B = [("x", "R", 330), ("Left", "A", 270), ("Right", "B", 310), ("Down", "X", None)]


class Take:
    """A take as it was sent: its presses, when each key-down was sent and the music's gaps
    meanwhile (the song position stands still in them, see soundwatch.py)."""

    def __init__(self, presses, sent, gaps):
        self.presses = presses
        self.sent = sent
        self.gaps = gaps


def record(x, recorder, presses, workdir):
    """Start Recording, the countdown, then `presses` on schedule, with the music watched."""
    x.click(recorder, *START_RECORDING)
    wait_countdown(x, recorder, True, 3)
    with SoundWatch(os.path.join(workdir, f"played-{time.monotonic_ns()}.raw")) as watch:
        wait_countdown(x, recorder, False, 10)
        time.sleep(0.3)
        sent = []
        due = now_ms()
        for key, _, gap in presses:
            delay = due - now_ms()
            if delay > 0:
                time.sleep(delay / 1000)
            _, after, _ = press(x, key, False)
            sent.append(after)
            if gap is not None:
                due = after + gap
        time.sleep(0.1)
        return Take(presses, sent, watch.gaps())


def check_take(steps, take, what):
    letters = [letter for letter, _ in steps]
    expected = [letter for _, letter, _ in take.presses]
    check(letters == expected, f"{what}: the journal holds {letters}, sent {expected}")
    for i in range(1, len(steps)):
        recorded = steps[i][1] - steps[i - 1][1]
        gap = take.sent[i] - take.sent[i - 1]
        off = abs(recorded - gap)
        check_timing(off <= GAP_TOLERANCE_MS,
                     f"{what}: the gap before press {i} is {recorded} ms in the journal, "
                     f"{gap:.0f} ms as sent", take.gaps, off - GAP_TOLERANCE_MS)


def takes_folder(state):
    return os.path.join(state, "zuvalo-stepgen", "takes")


def only_take(folder):
    found = sorted(glob.glob(os.path.join(folder, "*.zvl")))
    check(len(found) == 1, f"the takes folder holds {found}, not one take")
    return found[0]


def sidecar(steps_path):
    with open(steps_path[:-len(".zvl")] + ".take", encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


def run_cli(binary, environment, *arguments):
    done = subprocess.run([binary, *arguments], env=dict(os.environ, **environment),
                          capture_output=True, text=True, timeout=30)
    check(done.returncode == 0,
          f"{' '.join(arguments)} ended with {done.returncode}: {done.stderr.strip()}")
    return done.stdout


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def test(binary, workdir):
    x = harness.require_display()
    harness.require_sound()
    music = os.path.join(workdir, "song.wav")
    harness.make_tone(music, 40)
    state = os.path.join(workdir, "state")
    environment = {"XDG_STATE_HOME": state}
    folder = takes_folder(state)

    # First run: killed mid-take.
    with Program(binary, workdir, x, environment=environment) as program:
        recorder = x.find_window(RECORDER_CAPTION)
        x.click(recorder, *MUSIC_FILE_BOX)
        x.type_text(music)
        first = record(x, recorder, FIRST_RUN, workdir)
        time.sleep(0.1)
        program.process.send_signal(signal.SIGKILL)
        program.process.wait(10)
        x.wait_gone(recorder)
    killed = only_take(folder)
    check(oct(os.stat(folder).st_mode & 0o777) == "0o700",
          f"the takes folder's mode is {oct(os.stat(folder).st_mode & 0o777)}")
    check_take(read_steps(killed), first, "the killed take")
    check(sidecar(killed).get("ended") == "not ended",
          f"the killed take's sidecar: {sidecar(killed)}")
    check(sidecar(killed).get("music") == music, f"the killed take's sidecar: {sidecar(killed)}")
    log(f"killed take: {os.path.basename(killed)}, {len(FIRST_RUN)} presses all kept")

    # Second run: a take saved, then one cut short by closing the window.
    saved = os.path.join(workdir, "take_a.zvl")
    with Program(binary, workdir, x, environment=environment) as program:
        recorder = x.find_window(RECORDER_CAPTION)
        x.click(recorder, *MUSIC_FILE_BOX)
        x.type_text(music)
        x.click(recorder, *OUTPUT_FILE_BOX)
        x.type_text(saved)
        take_a = record(x, recorder, TAKE_A, workdir)
        x.tap("Escape")
        time.sleep(0.2)
        before = x.mapped_ids()
        x.click(recorder, *SAVE_STEPS)
        box, caption = x.wait_new_window(before)
        check(caption == APPLICATION_TITLE, f"the message box's caption is {caption!r}")
        x.tap("Return")
        x.wait_gone(box)
        take_b = record(x, recorder, TAKE_B, workdir)
        x.close_window(recorder)
        code = program.wait_exit(30)
        check(code == 0, f"the program ended with exit code {code}")

    listing = run_cli(binary, environment, "--takes")
    log(listing.rstrip())
    lines = [line for line in listing.splitlines() if line.startswith(("  1", "  2", "  3"))]
    check(len(lines) == 3, "--takes does not list three takes")
    check("window closed" in lines[0] and "(not saved)" in lines[0],
          f"the newest take is listed as {lines[0]!r}")
    check("Escape" in lines[1] and f"saved as {saved}" in lines[1],
          f"the saved take is listed as {lines[1]!r}")
    check("not ended" in lines[2], f"the killed take is listed as {lines[2]!r}")
    for line, presses in zip(lines, (TAKE_B, TAKE_A, FIRST_RUN)):
        check(f"{len(presses):6d} steps" in line, f"{line!r} does not give {len(presses)} steps")

    journals = sorted(glob.glob(os.path.join(folder, "*.zvl")), reverse=True)
    for number, take in ((1, take_b), (2, take_a)):
        out = os.path.join(workdir, f"back{number}")
        run_cli(binary, environment, "--take", str(number), "--output", out)
        written = read_bytes(out + ".zvl")
        check(written == read_bytes(journals[number - 1]),
              f"take {number} written back differs from its journal")
        check_take(read_steps(out + ".zvl"), take, f"take {number}")
    check(read_bytes(os.path.join(workdir, "back2.zvl")) == read_bytes(saved),
          "take 2 written back differs from the file Save Steps wrote")


if __name__ == "__main__":
    harness.run(lambda workdir: test(sys.argv[1], workdir))
