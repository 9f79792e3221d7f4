"""What both end-to-end tests share: the checks of the environment, a scratch folder, the
program under test with its output, and the verdict.

A test exits 0 when it passes, 1 when it fails and 77 (SKIP_RETURN_CODE in ctest) when the
machine has no X display or no sound output. Under CI (CI=true) the test environment provides
both, so their absence fails the test instead of skipping it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

from soundwatch import describe

SKIP = 77

RECORDER_CAPTION = "Marvento (GP2X) - BETA 0.0.2.2"
PREVIEWER_CAPTION = "ZuvaloPC - Zuvalo Step Gen Previewer Module"
APPLICATION_TITLE = "KELDA Beta 0.0.2.1"

ATTEMPTS = 3


class Failure(Exception):
    pass


class Disturbed(Failure):
    """A timing check failed while the music stalled (the sound output ran dry): the song's
    times did not follow the wall clock, so the run says nothing about the program's timing
    and is tried again, up to ATTEMPTS times in all."""


class Skip(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_timing(condition, message, gaps, excess_ms):
    """A check of timing against the wall clock, judged with the music's gaps (SoundWatch).
    A failure by `excess_ms` beyond the tolerance is Disturbed when the music stalled for at
    least that long in all (the stalls can explain it), and a Failure otherwise."""
    if condition:
        return
    stalled = sum(length for _, length in gaps)
    if gaps and stalled >= excess_ms:
        raise Disturbed(f"{message}, while the music stalled ({describe(gaps)})")
    played = f"the music stalled for {stalled:.0f} ms in all" if gaps else "the music played on"
    raise Failure(f"{message} ({played})")


def log(message):
    print(message, flush=True)


def _unavailable(what):
    if os.environ.get("CI") == "true":
        raise Failure(f"{what} in CI, where scripts/test-env.sh provides it")
    raise Skip(f"{what} (run under scripts/test-env.sh)")


def require_display():
    """An XDriver on the display, or Skip when there is none."""
    if not os.environ.get("DISPLAY"):
        _unavailable("no X display")
    from xdriver import XDriver  # python3-xlib: a missing module is a failure, not a skip

    try:
        return XDriver()
    except Exception as error:  # Xlib raises several types for a display it cannot reach
        if "XTEST" in str(error):
            raise
        _unavailable(f"no X display reachable at {os.environ['DISPLAY']}: {error}")


def require_sound():
    """Skips unless a sound server answers (the program plays through PulseAudio)."""
    try:
        subprocess.run(["pactl", "info"], check=True, timeout=5, capture_output=True)
    except FileNotFoundError:
        raise Failure("pactl (pulseaudio-utils) is missing; run scripts/install-deps.sh")
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired):
        _unavailable("no sound server answers")


def write_chart_and_tone(workdir, chart_bytes, seconds):
    """take.zvl holding `chart_bytes` and a tone of `seconds` (track.wav) in `workdir`; returns
    their paths."""
    chart = os.path.join(workdir, "take.zvl")
    with open(chart, "wb") as f:
        f.write(chart_bytes)
    music = os.path.join(workdir, "track.wav")
    make_tone(music, seconds)
    return chart, music


def focus(x, window):
    """Puts the pointer over the window, which gives it the keyboard focus, and waits for that."""
    left, top, width, height = x.client_geometry(window)
    x.move_to(left + width // 2, top + height // 2)
    deadline = time.monotonic() + 10
    while not x.has_focus(window) and time.monotonic() < deadline:
        time.sleep(0.05)


def chord(x, keys, *modifiers):
    """Holds the modifiers, taps each key, releases the modifiers."""
    for modifier in modifiers:
        x.key_down(modifier)
    for key in keys:
        x.tap(key)
    for modifier in reversed(modifiers):
        x.key_up(modifier)
    time.sleep(0.05)


def wait_title(x, window, title, timeout=10.0):
    """Returns once the window's caption is `title`; a Failure after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if x.title(window) == title:
            return
        time.sleep(0.02)
    check(False, f"the title is {x.title(window)!r}, not {title!r}")


def read_steps(path):
    """The (letter, ms) pairs of a step file, checked to be CR LF lines of "letter time"."""
    check(os.path.isfile(path), f"no step file at {path}")
    with open(path, "rb") as f:
        data = f.read()
    check(data.endswith(b"\r\n"), f"the step file does not end with CR LF: {data!r}")
    lines = data[:-2].split(b"\r\n")
    check(all(b"\r" not in l and b"\n" not in l for l in lines),
          f"line ends other than CR LF in the step file: {data!r}")
    steps = []
    for line in lines:
        letter, _, time_text = line.decode("ascii").partition(" ")
        check(time_text.lstrip("-").isdigit(), f"not a step line: {line!r}")
        steps.append((letter, int(time_text)))
    return steps


def gap_range(earlier, later, got, scale=1.0):
    """A gap between two sent presses, each sent between its (before, after) times, against the
    gap `got` in the chart, which should be the sent gap times `scale`: the lowest and highest
    the gap can have been (scaled), the nominal one (after to after, scaled), and how far `got`
    lies outside that range (0 inside it)."""
    low = (later[0] - earlier[1]) * scale
    high = (later[1] - earlier[0]) * scale
    nominal = (later[1] - earlier[1]) * scale
    return low, high, nominal, max(0.0, low - got, got - high)


def make_tone(path, seconds):
    """A quiet stereo tone of the given length, as a wav file."""
    subprocess.run(
        ["sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", path,
         "synth", str(seconds), "sine", "440", "gain", "-12"],
        check=True,
    )


class Program:
    """The program under test, started on the display with its output kept in a file, with
    `args` on its command line and its settings in `workdir`/config. `environment` adds to (or
    replaces in) the test's own environment."""

    def __init__(self, binary, workdir, driver, args=(), environment=None):
        self.workdir = workdir
        self.driver = driver
        self.log_path = os.path.join(workdir, "program.log")
        self._log = open(self.log_path, "ab")
        # The settings the program keeps go to the scratch folder, never the user's own.
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_CONFIG_HOME=os.path.join(workdir, "config"))
        env.update(environment or {})
        self.process = subprocess.Popen(
            [os.path.abspath(binary), *args], cwd=workdir, env=env, stdout=self._log, stderr=subprocess.STDOUT
        )

    def __enter__(self):
        return self

    def __exit__(self, kind, value, trace):
        if kind is not None and self.running():
            self.save_screens()
        self.stop()
        text = self.output().strip()
        if text:
            log("--- the program's output ---\n" + text + "\n---")
        return False

    def save_screens(self):
        """Pictures of every window shown, into the scratch folder."""
        try:
            for n, (window, caption) in enumerate(self.driver.top_level_windows()):
                path = os.path.join(self.workdir, f"screen-{n}.png")
                self.driver.save_png(window, path)
                log(f"window {caption!r}: {path}")
        except Exception as error:
            log(f"(no pictures of the windows: {error})")

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout} s of its window closing")

    def stop(self):
        """Ends the program if it still runs (after a failure)."""
        if self.running():
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._log.close()

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")


def run(test):
    """Runs test(workdir) with the verdict as the exit code, again after a Disturbed run. The
    scratch folder is removed after a pass and kept after a failure."""
    started = time.monotonic()
    for attempt in range(1, ATTEMPTS + 1):
        workdir = tempfile.mkdtemp(prefix="zuvalo-e2e-")
        try:
            test(workdir)
            break
        except Skip as reason:
            log(f"SKIPPED: {reason}")
            shutil.rmtree(workdir, ignore_errors=True)
            sys.exit(SKIP)
        except Disturbed as failure:
            log(f"attempt {attempt} of {ATTEMPTS} disturbed: {failure}")
            log(f"(files kept in {workdir})")
            if attempt == ATTEMPTS:
                log(f"FAILED: all {ATTEMPTS} attempts were disturbed")
                sys.exit(1)
        except Failure as failure:
            log(f"FAILED: {failure}")
            log(f"(files kept in {workdir})")
            sys.exit(1)
        except Exception:
            traceback.print_exc()
            log(f"FAILED with an error (files kept in {workdir})")
            sys.exit(1)
    log(f"PASSED in {time.monotonic() - started:.1f} s")
    shutil.rmtree(workdir, ignore_errors=True)
    sys.exit(0)
