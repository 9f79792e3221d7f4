#!/usr/bin/env python3
"""End to end: a recording in the real program, driven as a user would.

Types the music and output file names, clicks "Start Recording", waits out the countdown, plays
eight lane keys at known intervals (one with Shift held), ends with Escape, saves and accepts the
confirmation, then checks the step file: the letters in order, CR LF line ends, and the gaps
between the recorded times equal to the gaps between the sent presses within 2 ms. A lane key
pressed after Escape must record nothing. Closing the window ends the program
with exit code 0.

Each press is recorded at the song's position for the instant the X server stamped its key, so a
program held up before it handles a key still records it where it was pressed: a late key
handler is no excuse. The song's times follow the sound output: only when the music stalled (the
machine was too busy to keep the sound output fed, see soundwatch.py) and the gaps are off is
the run tried again.

Usage: recording_test.py PATH_TO_ZUVALO_STEPGEN
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import (  # noqa: E402
    APPLICATION_TITLE, RECORDER_CAPTION, Program,
    check, check_timing, gap_range, log, read_steps,
)
from soundwatch import SoundWatch, describe  # noqa: E402
from xdriver import now_ms  # noqa: E402

# Recorder controls, client coordinates of their centres.
MUSIC_FILE_BOX = (64 + 218, 8 + 9)
OUTPUT_FILE_BOX = (64 + 218, 32 + 9)
START_RECORDING = (47 + 54, 56 + 9)
SAVE_STEPS = (159 + 54, 56 + 9)
COUNTDOWN_LABEL = (246, 92, 61, 42)  # left, top, width, height

# The presses: key, Shift held, letter expected, gap before the next press (ms).
PRESSES = [
    ("z", False, "L", 310),
    ("Right", False, "B", 270),
    ("Left", True, "A", 385),
    ("Up", False, "Y", 250),
    ("x", False, "R", 340),
    ("Down", False, "X", 295),
    ("Left", False, "A", 400),
    ("z", False, "L", None),
]
TOLERANCE_MS = 2.0
HOLD_MS = 40

# The middle rows of each lane's indicator, which lights while its key is held.
INDICATORS = {"L": (61, 240, 58, 30), "A": (137, 240, 52, 30), "X": (205, 240, 56, 30),
              "Y": (277, 240, 56, 30), "B": (349, 240, 53, 30), "R": (417, 240, 59, 30)}


def countdown_shown(x, recorder):
    """Whether the countdown label's blue digits are on screen."""
    left, top, width, height = COUNTDOWN_LABEL
    data, stride = x.grab_raw(recorder, left, top, width, height)
    blue = 0
    for row in range(height):
        base = row * stride
        for i in range(base, base + 4 * width, 4):
            if data[i] > 180 and data[i + 1] < 80 and data[i + 2] < 80:
                blue += 1
    return blue > 20


def wait_countdown(x, recorder, shown, timeout):
    deadline = time.monotonic() + timeout
    while countdown_shown(x, recorder) != shown:
        check(time.monotonic() < deadline,
              f"the countdown label was not {'shown' if shown else 'hidden'} within {timeout} s")
        time.sleep(0.005)
    return now_ms()


def press(x, key, shifted, indicator=None):
    """One press and release of a lane key. Returns the key-down's (before, after) times (the
    server had it between the two) and, when `indicator` (window, rectangle, picture at rest)
    is given, how long after `before` the indicator lit: the program's key handler had run by
    then (None: not within the hold)."""
    if shifted:
        x.key_down("Shift")
    before, after = x.key_down(key)
    lit = None
    if indicator is not None:
        window, (left, top, width, height), at_rest = indicator
        while lit is None and now_ms() - before < HOLD_MS:
            if x.grab_raw(window, left, top, width, height)[0] != at_rest:
                lit = now_ms() - before
    time.sleep(max(0.0, HOLD_MS - (now_ms() - before)) / 1000)
    x.key_up(key)
    if shifted:
        x.key_up("Shift")
    return before, after, lit


def play_presses(x, recorder):
    """Sends PRESSES on schedule; returns press()'s (before, after, lit) for each."""
    at_rest = {letter: x.grab_raw(recorder, *place)[0] for letter, place in INDICATORS.items()}
    sent = []
    due = now_ms()
    for key, shifted, letter, gap in PRESSES:
        delay = due - now_ms()
        if delay > 0:
            time.sleep(delay / 1000)
        sent.append(press(x, key, shifted, (recorder, INDICATORS[letter], at_rest[letter])))
        if gap is not None:
            due = sent[-1][1] + gap
    return sent


def gap_errors(sent, steps):
    """For each gap between presses, how far the recorded gap lies outside the range the sent
    gap can have had (the server took each key between its before and after times), with a
    table of the figures: the sent gap from the after times, the width of that range, the
    recorded gap, the error against the sent gap and the delay of the indicator."""
    log("press  sent gap  range  recorded gap   error  outside  indicator lit after (ms)")
    outside = []
    for i, (before, after, lit) in enumerate(sent):
        shown = "-" if lit is None else f"{lit:.2f}"
        if i == 0:
            log(f"{i:5d}  {'':8}  {'':5}  {'':12}  {'':6}  {'':7}  {shown}")
            continue
        recorded = steps[i][1] - steps[i - 1][1]
        low, high, nominal, off = gap_range(sent[i - 1], (before, after), recorded)
        outside.append((off, i))
        log(f"{i:5d}  {nominal:8.2f}  {high - low:5.2f}  {recorded:12d}  "
            f"{recorded - nominal:+6.2f}  {off:7.2f}  {shown}")
    return outside


def test(binary, workdir):
    x = harness.require_display()
    harness.require_sound()
    music = os.path.join(workdir, "song.wav")
    harness.make_tone(music, 12)
    output = os.path.join(workdir, "My_Steps.zvl")  # '_' and capitals are typed with Shift

    with Program(binary, workdir, x) as program, \
            SoundWatch(os.path.join(workdir, "played.raw")) as watch:
        recorder = x.find_window(RECORDER_CAPTION)
        x.click(recorder, *MUSIC_FILE_BOX)
        x.type_text(music)
        x.click(recorder, *OUTPUT_FILE_BOX)
        x.type_text(output)

        clicked = x.click(recorder, *START_RECORDING)
        wait_countdown(x, recorder, True, 3)
        go = wait_countdown(x, recorder, False, 10)
        log(f"countdown: {go - clicked:.0f} ms from the click until capture began")
        check(go - clicked > 4950, f"capture began {go - clicked:.0f} ms after the click, not 5 s")

        time.sleep(0.4)
        sent = play_presses(x, recorder)
        time.sleep(0.3)
        x.tap("Escape")
        gaps = watch.gaps()
        log(f"gaps in the music: {describe(gaps) or 'none'}")
        time.sleep(0.3)
        press(x, "x", False)  # after Escape: records nothing

        before = x.mapped_ids()
        x.click(recorder, *SAVE_STEPS)
        box, caption = x.wait_new_window(before)
        check(caption == APPLICATION_TITLE, f"the message box's caption is {caption!r}")
        x.tap("Return")
        x.wait_gone(box)

        steps = read_steps(output)
        letters = [letter for letter, _ in steps]
        expected = [letter for _, _, letter, _ in PRESSES]
        check(letters == expected, f"recorded letters {letters}, sent {expected}")

        # The indicators' delays show how late the key handler ran; they excuse nothing.
        worst, at = max(gap_errors(sent, steps))

        def lit(i):
            return "not within the hold" if sent[i][2] is None else f"{sent[i][2]:.1f} ms"

        first_sent = sent[0][1] - clicked - 5000
        log(f"worst gap error {worst:.2f} ms beyond the uncertainty of the sent times; "
            f"first press recorded at {steps[0][1]} ms, sent {first_sent:.0f} ms after the "
            f"countdown's nominal end and {sent[0][1] - go:.0f} ms after the label went")
        message = (f"the gap before press {at} is off by {worst:.2f} ms (> {TOLERANCE_MS}); "
                   f"the indicators lit {lit(at - 1)} and {lit(at)} after their keys")
        check_timing(worst <= TOLERANCE_MS, message, gaps, worst - TOLERANCE_MS)
        # The song starts when the countdown ends, so the first time cannot be later than the
        # time since then (plus the whole-ms rounding and the clock's small error).
        check(steps[0][1] <= first_sent + 20,
              f"the first press was recorded at {steps[0][1]} ms, only {first_sent:.0f} ms "
              "after the countdown ended")

        x.close_window(recorder)
        code = program.wait_exit(30)
        check(code == 0, f"the program ended with exit code {code}")


if __name__ == "__main__":
    harness.run(lambda workdir: test(sys.argv[1], workdir))
