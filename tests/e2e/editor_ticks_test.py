#!/usr/bin/env python3
"""End to end: the chart editor's assist ticks as the sound output plays them.

The track's samples name their own frame (left channel: the frame's index modulo 2^15, right:
the index divided by 2^15), at the sink's own rate so that nothing resamples it. The editor
opens a chart with it (`--edit CHART TRACK`) and plays it with Space; the sink's monitor is
recorded meanwhile. A tick mixed into the music breaks that count from its first frame on, so
the track frame just after an unbroken stretch of the recording is the frame at which a tick
began. Every note's tick must begin within a millisecond of the note's own frame.

A run in which the recording lost frames around a tick (the machine held the recorder up) is
tried again; a tick heard off its note fails at once.

Usage: editor_ticks_test.py PATH_TO_ZUVALO_STEPGEN
"""

import array
import os
import re
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import Program, check, log  # noqa: E402

NOTE_TIMES = [400 + 173 * i + (i * i) % 7 for i in range(12)]
LETTERS = "ABXYLR"
TRACK_SECONDS = 3.5
MIN_RUN = 32  # shorter runs of consecutive indices are taken for chance


def sink_rate():
    """The sample rate of the default sink, which the monitor delivers."""
    info = subprocess.run(["pactl", "info"], check=True, capture_output=True, text=True).stdout
    default = re.search(r"^Default Sink: (\S+)", info, re.M)
    sinks = subprocess.run(["pactl", "list", "short", "sinks"], check=True, capture_output=True,
                           text=True).stdout
    for line in sinks.splitlines():
        fields = line.split("\t")
        if default and len(fields) > 1 and fields[1] == default.group(1):
            rate = re.search(r"(\d+)Hz", line)
            if rate:
                return int(rate.group(1))
    return 48000


def write_frame_index_wav(path, rate, frames):
    data = array.array("h")
    for frame in range(frames):
        data.append(frame & 0x7FFF)
        data.append(frame >> 15)
    body = data.tobytes()
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + len(body)) + b"WAVEfmt ")
        f.write(struct.pack("<IHHIIHH", 16, 1, 2, rate, rate * 4, 4, 16))
        f.write(b"data" + struct.pack("<I", len(body)) + body)


def unbroken_stretches(path):
    """(track frame, length) of each stretch of the recording that carried the track unchanged."""
    samples = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[: len(data) // 4 * 4])
    stretches = []
    start = None
    length = 0
    for i in range(0, len(samples), 2):
        left, right = samples[i], samples[i + 1]
        index = (right << 15 | left) if left >= 0 and right >= 0 else -1
        if length and index >= 0 and index == start + length:
            length += 1
            continue
        if length >= MIN_RUN:
            stretches.append((start, length))
        start, length = index, 1
    if length >= MIN_RUN:
        stretches.append((start, length))
    return stretches


def tick_offsets(stretches, ticks, window):
    """For each tick frame, the nearest end of an unbroken stretch within `window` frames of it,
    minus the tick's frame; None when no stretch ends that near (the tick was not heard)."""
    offsets = []
    for tick in ticks:
        near = [s + n - tick for s, n in stretches if abs(s + n - tick) <= window]
        offsets.append(min(near, key=abs) if near else None)
    return offsets


def play_once(binary, workdir, x, rate, attempt):
    chart = os.path.join(workdir, "ticks.zvl")
    with open(chart, "wb") as f:
        for i, ms in enumerate(NOTE_TIMES):
            f.write(f"{LETTERS[i % 6]} {ms}\r\n".encode())
    track = os.path.join(workdir, f"index-{rate}.wav")
    write_frame_index_wav(track, rate, int(TRACK_SECONDS * rate))
    recording = os.path.join(workdir, f"monitor-{attempt}.raw")

    with Program(binary, workdir, x, args=("--edit", chart, track)) as program:
        window = x.find_window("Chart Editor - ticks.zvl")
        left, top, width, height = x.client_geometry(window)
        x.move_to(left + width // 2, top + height // 2)  # the keyboard focus follows the pointer
        deadline = time.monotonic() + 10
        while not x.has_focus(window) and time.monotonic() < deadline:
            time.sleep(0.05)
        with open(recording, "wb") as out:
            parec = subprocess.Popen(
                ["parec", "-d", "@DEFAULT_MONITOR@", "--raw", "--format=s16le", f"--rate={rate}",
                 "--channels=2", "--latency-msec=20"],
                stdout=out, stderr=subprocess.DEVNULL,
            )
            try:
                time.sleep(0.3)
                x.tap("space")
                time.sleep(NOTE_TIMES[-1] / 1000 + 0.6)
                x.tap("space")
                time.sleep(0.3)
            finally:
                parec.terminate()
                parec.wait(5)
        x.close_window(window)
        code = program.wait_exit(10)
        check(code == 0, f"the program ended with {code}")
    return unbroken_stretches(recording)


def test(workdir):
    x = harness.require_display()
    harness.require_sound()
    rate = sink_rate()
    one_ms = rate // 1000
    ticks = [ms * rate // 1000 for ms in NOTE_TIMES]
    for attempt in range(1, harness.ATTEMPTS + 1):
        stretches = play_once(sys.argv[1], workdir, x, rate, attempt)
        check(stretches, "the track was never heard unchanged")
        offsets = tick_offsets(stretches, ticks, 10 * one_ms)
        heard = [(ms, o) for ms, o in zip(NOTE_TIMES, offsets) if o is not None]
        for ms, offset in heard:
            check(abs(offset) <= one_ms,
                  f"the tick of the note at {ms} ms was heard {offset} frames off ({rate} Hz)")
        log(f"attempt {attempt}: {len(heard)} of {len(ticks)} ticks heard, offsets in frames "
            f"{[o for _, o in heard]}")
        if len(heard) == len(ticks):
            return
    check(False, f"ticks went unheard in all {harness.ATTEMPTS} runs")


if __name__ == "__main__":
    harness.run(test)
