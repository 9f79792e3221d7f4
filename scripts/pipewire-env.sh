#!/usr/bin/env bash
# Runs a command against PipeWire, as Debian's desktop has it: pipewire, its session manager
# and its PulseAudio server, private to this run (own runtime folder and session bus), with a
# null sink as the only audio device. Stops them all when the command ends and passes on its
# exit code; exits 77 (skipped) when PipeWire is not installed or does not start, except under
# CI, where that is a failure.
# Usage: scripts/pipewire-env.sh COMMAND [ARGS...]
set -uo pipefail
unavailable=77
[[ "${CI:-}" == "true" ]] && unavailable=1

for program in pipewire pipewire-pulse wireplumber dbus-run-session pactl; do
  if ! command -v "$program" >/dev/null; then
    echo "pipewire-env: $program is not installed" >&2
    exit $unavailable
  fi
done

if [[ -z "${ZUVALO_PIPEWIRE_INNER:-}" ]]; then
  runtime=$(mktemp -d /tmp/zuvalo-pipewire.XXXXXX)
  trap 'rm -rf "$runtime"' EXIT
  ZUVALO_PIPEWIRE_INNER="$runtime" dbus-run-session -- "$0" "$@"
  exit $?
fi

# Inside the session bus.
runtime=$ZUVALO_PIPEWIRE_INNER
export XDG_RUNTIME_DIR="$runtime"
unset PULSE_RUNTIME_PATH
export PULSE_SERVER="unix:$runtime/pulse/native"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap cleanup EXIT INT TERM

pipewire >"$runtime/pipewire.log" 2>&1 &
pids+=($!)
wireplumber >"$runtime/wireplumber.log" 2>&1 &
pids+=($!)
pipewire-pulse >"$runtime/pipewire-pulse.log" 2>&1 &
pids+=($!)

ok=0
for _ in $(seq 1 100); do
  if pactl info >/dev/null 2>&1; then ok=1; break; fi
  sleep 0.05
done
if [[ $ok != 1 ]] || ! pactl load-module module-null-sink sink_name=zuvalo_null rate=48000 >/dev/null; then
  echo "pipewire-env: PipeWire's PulseAudio server does not start" >&2
  tail -n 5 "$runtime"/*.log >&2
  exit $unavailable
fi
# The session manager makes the new sink the default once it has seen it.
for _ in $(seq 1 100); do
  pactl set-default-sink zuvalo_null >/dev/null 2>&1
  [[ $(pactl get-default-sink 2>/dev/null) == zuvalo_null ]] && break
  sleep 0.05
done
export SDL_AUDIODRIVER=pulseaudio ZUVALO_NULL_SINK=1

"$@"
