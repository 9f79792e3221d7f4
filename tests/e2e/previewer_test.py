#!/usr/bin/env python3
"""End to end: the step previewer of the real program, driven as a user would.

Opens the previewer with the recorder's "Step Previewer", loads a chart and a track by typing
their paths into the file dialogs, clicks "Play", and watches a band near the bottom of the
surface, where each note appears when it is released. The notes must appear in the chart's
order, each in its lane's column, and each (appearance - (due time - 3050 ms)) must be the same
for every note within two frames: the absolute offset holds the sound output's start, the
spread is the scheduler's error plus the frame that first shows the note. As in the recording
test, a run whose timing is off while the music stalled is tried again.

Usage: previewer_test.py PATH_TO_ZUVALO_STEPGEN
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import (  # noqa: E402
    PREVIEWER_CAPTION, RECORDER_CAPTION, Program,
    check, check_timing, log,
)
from soundwatch import SoundWatch, describe  # noqa: E402
from xdriver import now_ms  # noqa: E402

STEP_PREVIEWER = (271 + 54, 56 + 9)  # on the recorder
# The previewer's buttons: left, top, width, height.
LOAD_STEP_FILE = (8, 8, 97, 25)
LOAD_TRACK_FILE = (108, 8, 101, 25)
PLAY = (212, 8, 75, 25)

SURFACE_TOP = 41  # below the button panel
SURFACE_HEIGHT = 452
LEAD_MS = 3050
FRAME_MS = 1000 / 60

# The previewer's lane columns: the left edge of each note picture.
COLUMNS = {"L": 20, "A": 90, "X": 161, "Y": 232, "B": 308, "R": 382}
COLUMN_WIDTH = 36  # the middle of each picture (they are 52 to 59 pixels wide)

# A released note stands on the bottom edge (pictures are 55-57 pixels high) and rises 2 pixels
# a frame. The band covers the middle of a fresh note, so a note fills it at once and leaves
# it after about ten frames.
BAND_TOP = SURFACE_TOP + SURFACE_HEIGHT - 40
BAND_HEIGHT = 24
SAMPLE_STEP = 2  # every other pixel and row
DIFFERENT = 60  # sum of |R|, |G|, |B| differences from the bare background
COVERED = 0.25  # part of a column's samples that must differ for a note to be there

# The chart: not in column order, with lanes coming back, the first due 1 s after "Play".
CHART = [("B", 4050), ("L", 4700), ("R", 5450), ("X", 6100),
         ("A", 6800), ("Y", 7450), ("L", 8150), ("B", 8850)]
TRACK_SECONDS = 12


def column_counts(data, reference, stride):
    """For each lane, how many samples of its column differ from the bare background."""
    counts = {}
    for lane, left in COLUMNS.items():
        n = 0
        for row in range(0, BAND_HEIGHT, SAMPLE_STEP):
            base = row * stride
            for i in range(base + 4 * (left + 8), base + 4 * (left + 8 + COLUMN_WIDTH),
                           4 * SAMPLE_STEP):
                if (abs(data[i] - reference[i]) + abs(data[i + 1] - reference[i + 1])
                        + abs(data[i + 2] - reference[i + 2])) > DIFFERENT:
                    n += 1
        counts[lane] = n
    return counts


def watch_notes(x, previewer, reference, stride, started, until_ms):
    """The notes that entered a lane's column, in order, as (lane, earliest, latest): the
    times (ms after `started`) between which the note came on screen, from the start of the
    last sample without it to the end of the first sample with it."""
    samples_per_column = (BAND_HEIGHT // SAMPLE_STEP) * (COLUMN_WIDTH // SAMPLE_STEP)
    threshold = COVERED * samples_per_column
    covered = {lane: False for lane in COLUMNS}
    entries = []
    polls = 0
    previous = 0.0
    while now_ms() - started < until_ms and len(entries) < len(CHART):
        grabbing = now_ms() - started
        data, _ = x.grab_raw(previewer, 0, BAND_TOP, 464, BAND_HEIGHT)
        seen = now_ms() - started
        polls += 1
        for lane, count in column_counts(data, reference, stride).items():
            now_covered = count >= threshold
            if now_covered and not covered[lane]:
                entries.append((lane, previous, seen))
            covered[lane] = now_covered
        previous = grabbing
        time.sleep(0.004)  # leaves the cores to the program and its sound
    log(f"{polls} samples of the band, one every {(now_ms() - started) / polls:.1f} ms")
    return entries


def centre(rect):
    left, top, width, height = rect
    return left + width // 2, top + height // 2


def load_through_dialog(x, previewer, button, path):
    """Clicks a load button and types the path into the file dialog it opens."""
    before = x.mapped_ids()
    clicked = now_ms()
    x.click_hovered(previewer, *centre(button), button)
    dialog, _ = x.wait_new_window(before)
    opened = now_ms()
    x.type_text(path)
    x.tap("Return")
    x.wait_gone(dialog)
    log(f"file dialog: open {opened - clicked:.0f} ms after the click, "
        f"closed {now_ms() - opened:.0f} ms after it opened")


def test(binary, workdir):
    x = harness.require_display()
    harness.require_sound()
    track = os.path.join(workdir, "track.wav")
    harness.make_tone(track, TRACK_SECONDS)
    chart = os.path.join(workdir, "Chart_1.zvl")
    with open(chart, "wb") as f:
        f.write(b"".join(f"{letter} {due}\r\n".encode() for letter, due in CHART))

    with Program(binary, workdir, x) as program, \
            SoundWatch(os.path.join(workdir, "played.raw")) as watch:
        recorder = x.find_window(RECORDER_CAPTION)
        x.click(recorder, *STEP_PREVIEWER)
        previewer = x.find_window(PREVIEWER_CAPTION)
        image = previewer.get_geometry()
        check(image.depth == 24, f"expected a 24-bit display, not {image.depth}")
        load_through_dialog(x, previewer, LOAD_STEP_FILE, chart)
        play_disabled = x.grab_raw(previewer, *PLAY)[0]
        load_through_dialog(x, previewer, LOAD_TRACK_FILE, track)
        deadline = time.monotonic() + 30
        while x.grab_raw(previewer, *PLAY)[0] == play_disabled:
            check(time.monotonic() < deadline, '"Play" stayed disabled after the track loaded')
            time.sleep(0.02)

        # The bare background: no note has been released yet. Taken once the band has stopped
        # changing, so that a stage still drawing its receptors (a slow, sanitised build) is not
        # later taken for notes.
        reference, stride = x.grab_raw(previewer, 0, BAND_TOP, 464, BAND_HEIGHT)
        deadline = time.monotonic() + 10
        while True:
            time.sleep(0.2)
            again, stride = x.grab_raw(previewer, 0, BAND_TOP, 464, BAND_HEIGHT)
            if again == reference or time.monotonic() > deadline:
                break
            reference = again
        played = x.click_hovered(previewer, *centre(PLAY), PLAY)
        last_release = CHART[-1][1] - LEAD_MS
        entries = watch_notes(x, previewer, reference, stride, played, last_release + 2000)
        gaps = watch.gaps()
        log(f"gaps in the music: {describe(gaps) or 'none'}")

        lanes = [lane for lane, _, _ in entries]
        expected = [letter for letter, _ in CHART]
        check(lanes == expected, f"notes appeared in the columns {lanes}, expected {expected}; "
              f"times {[round(t) for _, _, t in entries]}")

        # Offset: appearance - release time. Each lies in a range as wide as the sampling left
        # it open; the spread is what remains beyond those ranges.
        log("note  due-3050  appeared  offset  range (ms)")
        earliest, latest = [], []
        for (letter, due), (_, low, high) in zip(CHART, entries):
            release = due - LEAD_MS
            earliest.append(low - release)
            latest.append(high - release)
            log(f"{letter:>4}  {release:8d}  {high:8.1f}  {latest[-1]:+6.1f}  {high - low:5.1f}")
        spread = max(0.0, max(earliest) - min(latest))
        log(f"offsets from {min(latest):.1f} to {max(latest):.1f} ms: "
            f"spread {spread:.1f} ms beyond the sampling's ranges")
        check_timing(spread <= 2 * FRAME_MS,
                     f"the notes' offsets spread over {spread:.1f} ms, more than two frames",
                     gaps, spread - 2 * FRAME_MS)
        # The notes cannot come before their time, nor long after the music starts.
        check(min(latest) >= -FRAME_MS, f"a note appeared {-min(latest):.1f} ms early")
        check_timing(max(earliest) < 1000, f"the notes appeared {max(earliest):.0f} ms late",
                     gaps, max(earliest) - 1000)

        x.close_window(recorder)
        code = program.wait_exit(30)
        check(code == 0, f"the program ended with exit code {code}")


if __name__ == "__main__":
    harness.run(lambda workdir: test(sys.argv[1], workdir))
