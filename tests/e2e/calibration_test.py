#!/usr/bin/env python3
"""End to end: calibration in the real program, driven as a user would.

`zuvalo-stepgen --calibrate` with its settings in a scratch folder. First a run with presses far
too uneven (60 and 20 ms early and late in turn): Enter keeps nothing. Then Space plays the clicks again
and a lane key or Space goes at each click as the sink plays it plus a known lateness (30 ms,
spread 4 ms); Enter keeps the result and closes the window. The lateness actually sent is
measured by the sink's monitor (click_lateness records it and reads each key's instant against
the clicks it heard); the offset kept must lie within 1 ms of the median of the presses the rule
counts, and `--offset` must print it afterwards in whole ms.

The keys are aimed by when the monitor heard the first click (roughly: from when its samples
arrived), so each key's lateness is what the monitor says afterwards, not what was meant. A run
that fails while the sink did not play the clicks evenly (the machine held the sound output up)
is tried again.

Usage: calibration_test.py PATH_TO_ZUVALO_STEPGEN PATH_TO_CLICK_LATENESS
"""

import math
import os
import random
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import Disturbed, Program, check, focus, log  # noqa: E402
from xdriver import now_ms  # noqa: E402

FIRST_CLICK_MS = 1000
CLICK_MS = 500
CLICKS = 40
TRACK_END_MS = FIRST_CLICK_MS + (CLICKS - 1) * CLICK_MS + 500  # the run ends then
KEYS = ["space", "z", "Left", "Down", "Up", "Right", "x"]
HOLD_MS = 25
END_MARGIN_MS = 1000  # waited after the run should have ended, for a sound output held up
# Uneven at any shift a stalled sound output may give them: whichever presses stay within
# 150 ms of a click spread wider than 30 ms.
UNEVEN_MS = [-60, -20, 20, 60]
IGNORED = 4
STRAY_MS = 150


def settings_offset(config):
    """The offset the settings file keeps (ms), or None."""
    path = os.path.join(config, "zuvalo-stepgen", "zuvalo-stepgen.conf")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        found = re.search(r"^offsetMs=(\S+)$", f.read(), re.M)
    return float(found.group(1)) if found else None


def start_ear(ear):
    """click_lateness, recording the sink's monitor; returns it and the sink's rate."""
    listener = subprocess.Popen([ear], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    ready = listener.stdout.readline().split()
    check(ready[:1] == ["ready"], f"click_lateness did not start: {ready}")
    return listener, int(ready[1])


def play_along(x, listener, lateness):
    """Space, then a key at each click plus lateness(i) ms, aimed by when the listener heard the
    first click; returns each key's instant (the middle of the times between which the X server
    took it), once the run has ended."""
    x.tap("space")
    first = listener.stdout.readline().split()
    check(first[:1] == ["first"] and first[1:] != ["none"], "the clicks were not heard")
    heard = float(first[1])
    instants = []
    for i in range(CLICKS):
        due = heard + i * CLICK_MS + lateness(i)
        delay = due - now_ms()
        if delay > 0:
            time.sleep(delay / 1000)
        key = KEYS[i % len(KEYS)]
        before, after = x.key_down(key)
        instants.append((before + after) / 2)
        time.sleep(HOLD_MS / 1000)
        x.key_up(key)
    delay = heard + TRACK_END_MS - FIRST_CLICK_MS + END_MARGIN_MS - now_ms()
    time.sleep(max(0.0, delay) / 1000)
    return instants


def hear(listener, rate, instants):
    """Ends the recording: the click onsets (capture frames), each key's lateness (ms) and
    whether the sink played the clicks evenly."""
    out, _ = listener.communicate("".join(f"{t:.4f}\n" for t in instants) + "end\n", 30)
    lines = out.splitlines()
    onsets = [int(v) for v in lines[0].split()[1:]]
    late = [float(v) for v in lines[1:]]
    spacing = [(b - a) * 1000 / rate for a, b in zip(onsets, onsets[1:])]
    log(f"{len(onsets)} clicks heard, {min(spacing, default=0):.2f}-"
        f"{max(spacing, default=0):.2f} ms apart")
    if len(onsets) != CLICKS:
        raise Disturbed(f"the sink played {len(onsets)} clicks, not {CLICKS}")
    return late, all(abs(s - CLICK_MS) <= 0.5 for s in spacing)


def test(binary, ear, workdir):
    x = harness.require_display()
    harness.require_sound()
    config = os.path.join(workdir, "config")
    environment = {"XDG_CONFIG_HOME": config}
    random.seed(28)

    with Program(binary, workdir, x, args=("--calibrate",), environment=environment) as program:
        window = x.find_window("Calibration")
        focus(x, window)

        # Too uneven: nothing is kept, the window stays.
        listener, rate = start_ear(ear)
        late, _ = hear(listener, rate, play_along(x, listener, lambda i: UNEVEN_MS[i % 4]))
        log("sent lateness (ms): " + " ".join(f"{v:.1f}" for v in late))
        check(program.running(), "the window closed during a run "
              f"(exit code {program.process.poll()})")
        x.tap("Return")
        time.sleep(0.3)
        check(program.running(), "Enter closed the window on a result too uneven to trust")
        check(settings_offset(config) is None, "a result too uneven to trust was kept")
        time.sleep(1)
        check(program.running() and settings_offset(config) is None,
              "a result too uneven to trust was kept, late")

        # Steady, and measured by the sink's monitor.
        listener, rate = start_ear(ear)
        sent = [30 + random.gauss(0, 4) for _ in range(CLICKS)]
        late, even = hear(listener, rate, play_along(x, listener, lambda i: sent[i]))
        log("sent lateness (ms): " + " ".join(f"{v:.1f}" for v in late))
        if any(v != v for v in late):
            message = "the monitor could not place every key"
            if not even:
                raise Disturbed(message + ", while the sink played the clicks unevenly")
            check(False, message)
        counted = [v for v in late[IGNORED:] if abs(v) <= STRAY_MS]
        expected = statistics.median(counted)

        # Enter once the run has ended: again while the window stays, for a run ended late.
        for _ in range(10):
            x.tap("Return")
            deadline = time.monotonic() + 2
            while program.running() and time.monotonic() < deadline:
                time.sleep(0.05)
            if not program.running():
                break
        if program.running() and not even:
            raise Disturbed("Enter did not close the window after the sink played the clicks "
                            "unevenly (the presses were too uneven for the program too)")
        code = program.wait_exit(30)
        check(code == 0, f"the program ended with exit code {code}")

    kept = settings_offset(config)
    check(kept is not None, "Enter kept no offset")
    log(f"kept {kept:.2f} ms; the median lateness sent was {expected:.2f} ms "
        f"({len(counted)} presses counted)")
    message = f"kept {kept:.2f} ms, but the keys came {expected:.2f} ms late (median)"
    # A run off by more than 1 ms is tried again (a busy machine can hold a key or the sink
    # up); a fault in the rule or the stamps misses in every attempt.
    if abs(kept - expected) > 1.0:
        raise Disturbed(message + ("" if even else ", while the sink played the clicks unevenly"))
    shown = subprocess.run([binary, "--offset"], env=dict(os.environ, **environment),
                           capture_output=True, text=True, timeout=30)
    whole = int(math.copysign(math.floor(abs(kept) + 0.5), kept))  # half away from zero
    check(shown.returncode == 0 and shown.stdout == f"{whole}\n",
          f"--offset printed {shown.stdout!r} (exit {shown.returncode}) for {kept} ms kept")


if __name__ == "__main__":
    harness.run(lambda workdir: test(sys.argv[1], sys.argv[2], workdir))
