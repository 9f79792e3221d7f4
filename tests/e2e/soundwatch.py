"""Listens to what the sound output plays, to find where the music stopped for a moment.

A playback stream that runs dry (its program did not refill it in time, which happens when
the machine is overloaded) plays silence until it is fed again, and the song position stands
still meanwhile. The song's times then no longer follow the wall clock, which the timing
checks compare them with. The tests play a steady tone, so a silence inside it is such a gap.
"""

import array
import subprocess

RATE = 48000
QUIET = 30  # of 32767; the tone's samples pass zero in steps of hundreds


class SoundWatch:
    """Records the default sink's monitor (mono, 48 kHz) into `path` until stop()."""

    def __init__(self, path):
        self.path = path
        self._file = open(path, "wb")
        self._process = subprocess.Popen(
            ["parec", "-d", "@DEFAULT_MONITOR@", "--raw", "--format=s16le", f"--rate={RATE}",
             "--channels=1", "--latency-msec=50"],
            stdout=self._file, stderr=subprocess.DEVNULL,
        )

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def stop(self):
        if self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(5)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._file.close()

    def gaps(self, shortest_ms=2.0):
        """The silences inside the played sound, as (start, length) in ms from its start."""
        self.stop()
        samples = array.array("h")
        with open(self.path, "rb") as f:
            data = f.read()
        samples.frombytes(data[: len(data) // 2 * 2])
        first = next((i for i, s in enumerate(samples) if abs(s) > QUIET), None)
        if first is None:
            return []
        last = len(samples) - 1
        while last > first and abs(samples[last]) <= QUIET:
            last -= 1
        shortest = int(shortest_ms * RATE / 1000)
        found = []
        run_start = None
        for i in range(first, last + 1):
            if abs(samples[i]) <= QUIET:
                if run_start is None:
                    run_start = i
            elif run_start is not None:
                if i - run_start >= shortest:
                    found.append(((run_start - first) * 1000 / RATE, (i - run_start) * 1000 / RATE))
                run_start = None
        return found


def describe(gaps):
    return ", ".join(f"{length:.0f} ms at {start:.0f} ms" for start, length in gaps)
