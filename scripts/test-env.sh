#!/usr/bin/env bash
# Runs a command inside the environment the tests need: an X server (Xvfb) when no display is
# given, and a PulseAudio server with a null sink as the only audio device. Both are stopped
# when the command ends; the command's exit code is passed on.
# Usage: scripts/test-env.sh COMMAND [ARGS...]
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runtime=$(mktemp -d /tmp/zuvalo-test-env.XXXXXX)
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$runtime"
}
trap cleanup EXIT INT TERM

# --- X server -------------------------------------------------------------------------------
if [[ -z "${DISPLAY:-}" || "${CI:-}" == "true" ]]; then
  for n in $(seq 90 120); do
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$runtime/xvfb.log" 2>&1 &
    pids+=($!)
    export DISPLAY=":$n"
    break
  done
  for _ in $(seq 1 100); do
    [[ -e /tmp/.X11-unix/X${DISPLAY#:} ]] && break
    sleep 0.05
  done
fi

# --- audio: PulseAudio with a null sink -----------------------------------------------------
source "$root/scripts/audio-env.sh"
start_null_audio "$runtime" || echo "test-env: no PulseAudio null sink; audio tests will skip" >&2

"$@"
