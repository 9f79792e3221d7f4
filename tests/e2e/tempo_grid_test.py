#!/usr/bin/env python3
"""End to end: a take tightened on the beat grid in the chart editor of the real program.

Renders a track with a known beat (a click every 400 ms from 250 ms on, each click rendered
once by sox and repeated to the sample), starts `zuvalo-stepgen --edit CHART MUSIC` on an empty
chart, plays it (Space) and presses lane keys on its beats with a human spread (a Gaussian of
σ 15 ms and a constant lateness), stops (Escape) and saves (Ctrl+S). Then: the divisor down to 1
line a beat ("," three times), Ctrl+B (the tempo found in the music and the notes; the title
gains its unsaved mark when the map arrives), Ctrl+A, Q, Ctrl+S. Every note of the saved chart
must lie on a beat of the track within 1 ms, each press on a beat of its own, and the tempo file
beside it must say 150 BPM.

Usage: tempo_grid_test.py PATH_TO_ZUVALO_STEPGEN
"""

import os
import random
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import Program, check, chord, log, read_steps, wait_title  # noqa: E402
from xdriver import now_ms  # noqa: E402

RATE = 44100
BEAT_SAMPLES = 17640  # 150 BPM
FIRST_BEAT_SAMPLES = 11025  # 250 ms
BEATS = 20
BEAT_MS = 1000.0 * BEAT_SAMPLES / RATE
FIRST_BEAT_MS = 1000.0 * FIRST_BEAT_SAMPLES / RATE
CLICK_SAMPLES = 1323  # 30 ms
TOLERANCE_MS = 1.0
# The presses: beats 2..BEATS-2 (wall time from Space), spread and late as a person plays.
PRESSED_BEATS = range(1, BEATS - 2)
SPREAD_MS = 15.0
LATENESS_MS = 20.0
LANE_KEYS = ["z", "Left", "Down", "Up", "Right", "x"]
TITLE = "Chart Editor - take.zvl"


def make_track(workdir):
    """track.wav: BEATS clicks, one every BEAT_SAMPLES from FIRST_BEAT_SAMPLES on."""
    click = os.path.join(workdir, "click.wav")
    track = os.path.join(workdir, "track.wav")
    subprocess.run(
        ["sox", "-q", "-r", str(RATE), "-c", "2", "-n", "-b", "16", click,
         "synth", f"{CLICK_SAMPLES}s", "sine", "1500", "fade", "q", "0", f"{CLICK_SAMPLES}s",
         f"{CLICK_SAMPLES - 60}s", "gain", "-3", "pad", "0", f"{BEAT_SAMPLES - CLICK_SAMPLES}s"],
        check=True)
    subprocess.run(
        ["sox", "-q", click, track, "repeat", str(BEATS - 1), "pad", f"{FIRST_BEAT_SAMPLES}s", "0"],
        check=True)
    return track


def play_take(x, rng):
    """Space, then a lane key near each of PRESSED_BEATS (wall time from Space), then Escape."""
    started = x.tap("space")[1]
    for n, beat in enumerate(PRESSED_BEATS):
        due = started + FIRST_BEAT_MS + beat * BEAT_MS + LATENESS_MS + rng.gauss(0, SPREAD_MS)
        delay = due - now_ms()
        if delay > 0:
            time.sleep(delay / 1000)
        x.tap(LANE_KEYS[n % len(LANE_KEYS)])
    x.tap("Escape")


def test(binary, workdir):
    x = harness.require_display()
    harness.require_sound()
    music = make_track(workdir)
    chart = os.path.join(workdir, "take.zvl")
    rng = random.Random(27)

    with Program(binary, workdir, x, args=("--edit", chart, music)) as program:
        window = x.find_window(TITLE)
        harness.focus(x, window)

        play_take(x, rng)
        wait_title(x, window, TITLE + "*")
        chord(x, ["s"], "Control_L")
        wait_title(x, window, TITLE)
        played = read_steps(chart)
        log(f"played: {played}")
        check(len(played) == len(PRESSED_BEATS),
              f"{len(played)} notes were played, {len(PRESSED_BEATS)} keys sent")

        chord(x, ["comma", "comma", "comma"])
        chord(x, ["b"], "Control_L")
        wait_title(x, window, TITLE + "*", timeout=20)
        chord(x, ["a"], "Control_L")
        chord(x, ["q"])
        chord(x, ["s"], "Control_L")
        wait_title(x, window, TITLE)

        steps = read_steps(chart)
        log(f"quantized: {steps}")
        check(len(steps) == len(played), f"the saved chart has {len(steps)} notes")
        beats = []
        for letter, ms in steps:
            beat = (ms - FIRST_BEAT_MS) / BEAT_MS
            off = (beat - round(beat)) * BEAT_MS
            check(abs(off) <= TOLERANCE_MS,
                  f"{letter} {ms} lies {off:+.2f} ms from the track's nearest beat")
            beats.append(round(beat))
        check(len(set(beats)) == len(beats), f"two presses went to one beat: {beats}")
        with open(os.path.join(workdir, "take.tempo"), encoding="ascii") as f:
            segments = [line.split() for line in f if line.strip() and not line.startswith("#")]
        log(f"tempo file: {segments}")
        check(len(segments) == 1 and abs(float(segments[0][1]) - 150.0) <= 0.05,
              f"the tempo file holds {segments}, not one segment at 150 BPM")

        x.close_window(window)
        code = program.wait_exit(10)
        check(code == 0, f"the program ended with {code}")


if __name__ == "__main__":
    harness.run(lambda workdir: test(sys.argv[1], workdir))
