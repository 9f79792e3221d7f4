#!/usr/bin/env python3
"""End to end: a judged test play in the real program, at 1x and at 0.5x (pitch kept).

`zuvalo-stepgen --edit CHART TRACK` with its plays folder under a scratch XDG_STATE_HOME. The
track is a click track whose clicks are the chart's notes. Home, then F5 (at 0.5x "[" twice
first); once the first click sounds, a lane key goes through the X server at each later click as
the sink plays it plus a known offset (spread over -60..+60 ms of real time). The first note is
left unpressed. At 1x the play runs to the music's end; at 0.5x Escape ends it after the last
key. "Test Play Results" must open, and the kept play must hold: the rate, no offset, the first
note a Miss with no press, and for every other note an error within 1 ms of the offset the
sink's monitor says was sent (click_lateness), in song ms (the real lateness times the rate),
judged by the windows in real time.

The keys are aimed by when the monitor heard the first click, so each key's offset is what the
monitor says afterwards, not what was meant: how late after its click the sink was playing at the
instant the X server stamped the key (the middle of the stamp's millisecond, as the program takes
it; the test watches the window's keys for the stamps). At 0.5x the errors may lie up to 1.8 ms
from the offsets: the time stretcher plays each click up to about 0.8 ms of song time before or
after its song time (TOLERANCE_MS).

A rate whose run fails while the sink did not play the clicks evenly, or whose errors miss by
more than 1 ms (a busy machine can hold a key or the sink up), is played again; a fault in the
judging misses in every attempt.

With --figures (the bench_play_judge benchmark) each rate plays 100 pressed notes with offsets
drawn from -60..+60 ms, and the 99th percentile of the distance between the error judged and the
offset sent is written as play.judge_error_ms_p99 (.half_rate at 0.5x) to
$ZUVALO_BENCH_DIR/bench_play_judge.json instead of checked.

Usage: test_play_test.py PATH_TO_ZUVALO_STEPGEN PATH_TO_CLICK_LATENESS [--figures]
"""

import glob
import json
import math
import os
import random
import subprocess
import statistics
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import Disturbed, Failure, Program, check, focus, log  # noqa: E402
from xdriver import now_ms  # noqa: E402

TRACK_RATE = 48000
FIRST_NOTE_MS = 600
GAP_MS = 300  # song ms between notes, give or take a few
TRACK_TAIL_MS = 700  # music after the last note: at 1x the play ends with it
# The lanes in chart order: (step letter, the key that plays it).
LANES = [("L", "z"), ("A", "Left"), ("X", "Down"), ("Y", "Up"), ("B", "Right"), ("R", "x")]
# The offsets sent in a test run (real ms), one per pressed note.
OFFSETS_MS = [-60, 45, -15, 60, -45, 0, 30, -30, 15]
HOLD_MS = 20
# The windows of the "Standard" set (real ms): Perfect, Great, Good, Bad; a Miss beyond.
STANDARD_MS = [("Perfect", 22), ("Great", 45), ("Good", 90), ("Bad", 135), ("Miss", 180)]
CLICK_PEAK = 16000
# Where a click is heard: at a third of its peak, as the player places what is heard of a beat
# at a slowed rate (the time stretcher smears a click's start ahead of it, quieter).
CLICK_HEARD_LEVEL = CLICK_PEAK // 3
# How far an error kept may lie from the offset sent (song ms). Slowed with the pitch kept, the
# time stretcher plays each click up to about 0.8 ms of song time before or after its song time,
# by where it falls between its hops (bench_rate: rate.offset_p99_ms.0_5x.keep_pitch), while the
# judge goes by the song time itself.
TOLERANCE_MS = {1: 1.0, 0.5: 1.8}
# Clicks played within this of their gaps (real ms) count as played evenly. Slowed with the pitch
# kept, where a click falls between the time stretcher's hops moves it by up to about 1.6 ms.
EVEN_MS = {1: 1.0, 0.5: 4.0}


def note_times(count):
    """The chart's note times (song ms): about GAP_MS apart, not evenly."""
    return [FIRST_NOTE_MS + i * GAP_MS + (i * 37) % 41 for i in range(count)]


def write_chart(path, times):
    with open(path, "wb") as f:
        for i, ms in enumerate(times):
            f.write(f"{LANES[i % len(LANES)][0]} {ms}\r\n".encode())


def write_click_track(path, times):
    """A stereo WAV at TRACK_RATE: silence but for a 6 ms 1.5 kHz burst starting loud at each
    note's first frame, until TRACK_TAIL_MS after the last."""
    frames = (times[-1] + TRACK_TAIL_MS) * TRACK_RATE // 1000
    samples = bytearray(frames * 4)
    burst = [int(CLICK_PEAK * math.cos(2 * math.pi * 1500 * n / TRACK_RATE))
             for n in range(6 * TRACK_RATE // 1000)]
    for ms in times:
        start = ms * TRACK_RATE // 1000
        for n, value in enumerate(burst):
            struct.pack_into("<hh", samples, (start + n) * 4, value, value)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVEfmt ")
        f.write(struct.pack("<IHHIIHH", 16, 1, 2, TRACK_RATE, TRACK_RATE * 4, 4, 16))
        f.write(b"data" + struct.pack("<I", len(samples)) + bytes(samples))


def start_ear(ear):
    """click_lateness, recording the sink's monitor; returns it and the sink's rate."""
    listener = subprocess.Popen([ear, str(CLICK_HEARD_LEVEL)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    ready = listener.stdout.readline().split()
    check(ready[:1] == ["ready"], f"click_lateness did not start: {ready}")
    return listener, int(ready[1])


def read_play(folder):
    """The one kept play in `folder`: its `#` lines (name: value) and its rows (dicts)."""
    paths = glob.glob(os.path.join(folder, "*.tsv"))
    check(len(paths) == 1, f"the plays folder {folder} holds {len(paths)} plays, not 1")
    with open(paths[0], encoding="utf-8") as f:
        lines = f.read().split("\n")
    check(lines[-1] == "", f"the kept play does not end with a line end: {lines[-1]!r}")
    header = {}
    rows = []
    columns = None
    for line in lines[:-1]:
        if line.startswith("#"):
            name, _, value = line[1:].strip().partition(":")
            header[name.strip()] = value.strip()
        elif columns is None:
            columns = line.split("\t")
            check(columns == ["note_ms", "lane", "press_ms", "error_ms", "judgement"],
                  f"the kept play's column line is {line!r}")
        else:
            fields = line.split("\t")
            check(len(fields) == len(columns), f"not a row of five fields: {line!r}")
            rows.append(dict(zip(columns, fields)))
    return header, rows


def band(real_error_ms):
    """The judgement of the Standard set for an error in real ms, and how near (ms) it lies to
    the edge of its band."""
    magnitude = abs(real_error_ms)
    lower = 0
    for name, limit in STANDARD_MS:
        if magnitude <= limit:
            return name, min(magnitude - lower, limit - magnitude)
        lower = limit
    return "Stray", magnitude - lower


def judged(rows, times, late, rate):
    """Checks the kept rows against the notes and the keys' lateness as the monitor measured it
    (real ms); returns, per pressed note, (note ms, the error kept, the lateness in song ms)."""
    by_note = {}
    for row in rows:
        check(row["judgement"] != "Stray", f"a key was judged a stray: {row}")
        by_note[int(row["note_ms"])] = row  # a later row for a note holds
    check(sorted(by_note) == times, f"the kept play judged notes {sorted(by_note)}, not {times}")
    unpressed = by_note[times[0]]
    check(unpressed == {"note_ms": str(times[0]), "lane": LANES[0][0], "press_ms": "",
                        "error_ms": "", "judgement": "Miss"},
          f"the note never pressed was kept as {unpressed}")

    measured = []
    for i, (ms, lateness) in enumerate(zip(times[1:], late), start=1):
        row = by_note[ms]
        check(row["lane"] == LANES[i % len(LANES)][0], f"the note at {ms} ms is kept as {row}")
        check(row["error_ms"] != "", f"the note at {ms} ms was not pressed: {row}")
        error = int(row["error_ms"])
        check(int(row["press_ms"]) - ms == error, f"press - note is not the error: {row}")
        expected = lateness * rate
        name, margin = band(error / rate)
        if margin > 1:
            check(row["judgement"] == name,
                  f"an error of {error} song ms at {rate}x is {row['judgement']}, not {name}")
        measured.append((ms, error, expected))
    return measured


def play(binary, ear, workdir, x, rate, times, offsets):
    """One play at `rate` (1 or 0.5) with a key at every note but the first, `offsets[i - 1]`
    real ms after its click as the sink played it. Returns, per pressed note, (note ms, the
    error kept, the offset the monitor measured in song ms); raises Disturbed when the sink did
    not play the clicks as written."""
    chart = os.path.join(workdir, "play.zvl")
    track = os.path.join(workdir, "clicks.wav")
    write_chart(chart, times)
    write_click_track(track, times)
    state = os.path.join(workdir, "state")
    plays = os.path.join(state, "zuvalo-stepgen", "plays")
    environment = {"XDG_STATE_HOME": state}

    with Program(binary, workdir, x, args=("--edit", chart, track),
                 environment=environment) as program:
        editor = x.find_window("Chart Editor - play.zvl")
        focus(x, editor)
        for _ in range({1: 0, 0.5: 2}[rate]):
            x.tap("bracketleft")
        listener, sink_rate = start_ear(ear)
        try:
            x.tap("Home")
            x.tap("F5")
            stage = x.find_window("Test Play", timeout=10)
            focus(x, stage)
            check(x.has_focus(stage), "the Test Play window never had the keyboard focus")
            x.watch_keys(stage)
            first = listener.stdout.readline().split()
            check(first[:1] == ["first"] and first[1:] != ["none"], "the clicks were not heard")
            heard = float(first[1])
            sent = []
            for i, (ms, offset) in enumerate(zip(times[1:], offsets), start=1):
                due = heard + (ms - times[0]) / rate + offset
                delay = due - now_ms()
                if delay > 0:
                    time.sleep(delay / 1000)
                key = LANES[i % len(LANES)][1]
                sent.append(x.key_down(key))
                time.sleep(HOLD_MS / 1000)
                x.key_up(key)
            if rate != 1:
                time.sleep(0.3)
                x.tap("Escape")
            x.find_window("Test Play Results", timeout=10 + TRACK_TAIL_MS / 1000 / rate)
            # Each key's instant is the one the program takes: the middle of the millisecond
            # the X server stamped it with (the stamp's own rounding is the server's, not the
            # program's to answer for).
            instants = x.key_stamps(stage, len(sent))
            check(len(instants) == len(sent),
                  f"the X server reported {len(instants)} of the {len(sent)} keys sent")
        except BaseException:
            listener.kill()
            listener.wait()
            raise
        out, _ = listener.communicate("".join(f"{t:.4f}\n" for t in instants) + "end\n", 30)
        check(program.running(), f"the program ended (exit code {program.process.poll()})")

    lines = out.splitlines()
    onsets = [int(v) for v in lines[0].split()[1:]]
    late = [float(v) for v in lines[1:]]
    spacing = [(b - a) * 1000 / sink_rate for a, b in zip(onsets, onsets[1:])]
    written = [(b - a) / rate for a, b in zip(times, times[1:])]
    if len(onsets) != len(times):
        raise Disturbed(f"the sink played {len(onsets)} clicks, not {len(times)}")
    uneven = max(abs(s - w) for s, w in zip(spacing, written))
    taken = [stamp - (before + after) / 2 for stamp, (before, after) in zip(instants, sent)]
    log(f"{rate}x: {len(onsets)} clicks heard, at most {uneven:.2f} ms off their gaps; keys "
        f"stamped {min(taken):+.2f} to {max(taken):+.2f} ms from the middle of their sending "
        f"(taken within {max(after - before for before, after in sent):.2f} ms)")
    if any(v != v for v in late):
        raise Disturbed("the monitor could not place every key")

    header, rows = read_play(plays)
    check(float(header.get("rate", "nan")) == rate, f"the kept play's rate is {header.get('rate')}")
    check(header.get("offset_ms") == "0", f"the kept play took off {header.get('offset_ms')} ms")
    check(header.get("windows") == "Standard", f"the kept play's windows: {header.get('windows')}")
    try:
        measured = judged(rows, times, late, rate)
    except Failure as failure:
        if uneven > EVEN_MS[rate]:
            raise Disturbed(f"{failure}, while the sink played the clicks up to {uneven:.2f} ms "
                            "off their gaps")
        raise
    log(f"{rate}x: error kept - offset sent (song ms): "
        + " ".join(f"{e - s:+.2f}" for _, e, s in measured))
    if uneven > EVEN_MS[rate]:
        # Judged as the sink played them would still be right, but the clicks moved.
        worst = max(abs(e - s) for _, e, s in measured)
        if worst > TOLERANCE_MS[rate]:
            raise Disturbed(f"errors up to {worst:.2f} ms off, while the sink played the clicks "
                            f"up to {uneven:.2f} ms off their gaps")
    return measured


def attempts(binary, ear, workdir, x, rate, times, offsets, tolerance):
    """play() again after a disturbed run or (with a tolerance) errors off by more than it."""
    for attempt in range(1, harness.ATTEMPTS + 1):
        folder = os.path.join(workdir, f"{rate}x-{attempt}")
        os.makedirs(folder)
        try:
            measured = play(binary, ear, folder, x, rate, times, offsets)
            worst = max(measured, key=lambda m: abs(m[1] - m[2]))
            if tolerance is not None and abs(worst[1] - worst[2]) > tolerance:
                raise Disturbed(f"at {rate}x the note at {worst[0]} ms was judged {worst[1]} ms "
                                f"off, but the key came {worst[2]:.2f} song ms off")
            return measured
        except Disturbed as failure:
            log(f"{rate}x attempt {attempt} of {harness.ATTEMPTS} disturbed: {failure}")
    raise Failure(f"all {harness.ATTEMPTS} attempts at {rate}x were disturbed")


def p99(values):
    ordered = sorted(values)
    position = 0.99 * (len(ordered) - 1)
    low = int(position)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (position - low)


def test(binary, ear, figures, workdir):
    x = harness.require_display()
    harness.require_sound()
    if figures:
        random.seed(33)
        count = 101
        offsets = [random.uniform(-60, 60) for _ in range(count - 1)]
    else:
        count = len(OFFSETS_MS) + 1
        offsets = OFFSETS_MS
    times = note_times(count)
    results = {}
    for rate, suffix in ((1, ""), (0.5, ".half_rate")):
        measured = attempts(binary, ear, workdir, x, rate, times, offsets,
                            None if figures else TOLERANCE_MS[rate])
        distances = [abs(e - s) for _, e, s in measured]
        results[f"play.judge_error_ms_p99{suffix}"] = p99(distances)
        results[f"play.judge_error_ms_max{suffix}"] = max(distances)
        results[f"play.judge_error_ms_median_signed{suffix}"] = statistics.median(
            e - s for _, e, s in measured)
    for name, value in sorted(results.items()):
        log(f"  {name:<48} {value:12.4f}")
    if figures:
        folder = os.environ.get("ZUVALO_BENCH_DIR", ".")
        with open(os.path.join(folder, "bench_play_judge.json"), "w") as f:
            json.dump(results, f, indent=2)
            f.write("\n")


if __name__ == "__main__":
    figures_mode = "--figures" in sys.argv[3:]
    harness.run(lambda workdir: test(sys.argv[1], sys.argv[2], figures_mode, workdir))
