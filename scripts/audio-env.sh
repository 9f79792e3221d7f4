# Sourced by test-env.sh: starts a private PulseAudio server whose only sink is a null sink,
# and points SDL at it. A quiet keep-alive stream keeps the sink from idling (the first stream
# on an idle null sink stalls for about two seconds).
start_null_audio() {
  local dir=$1
  command -v pulseaudio >/dev/null || return 1
  mkdir -p "$dir/pulse"
  export PULSE_RUNTIME_PATH="$dir/pulse" XDG_RUNTIME_DIR="$dir"
  export PULSE_SERVER="unix:$dir/pulse/native"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --system=false --disable-shm=true \
    -L "module-native-protocol-unix socket=$dir/pulse/native auth-anonymous=1" \
    -L "module-null-sink sink_name=zuvalo_null rate=48000" \
    -L "module-always-sink" >"$dir/pulse.log" 2>&1 &
  pids+=($!)
  local ok=0
  for _ in $(seq 1 100); do
    if pactl info >/dev/null 2>&1; then ok=1; break; fi
    sleep 0.05
  done
  [[ $ok == 1 ]] || return 1
  pactl set-default-sink zuvalo_null >/dev/null 2>&1
  pacat --playback --rate=48000 --channels=2 --format=s16le --volume=0 --latency-msec=20 /dev/zero >/dev/null 2>&1 &
  pids+=($!)
  # The sink's first cycle after start-up uses its longest latency (about two seconds) whatever
  # the streams ask for; suspending and resuming it once the keep-alive plays restarts it with
  # the streams' short latency, so the first real stream does not stall.
  for _ in $(seq 1 100); do
    [[ -n $(pactl list short sink-inputs 2>/dev/null) ]] && break
    sleep 0.05
  done
  pactl suspend-sink zuvalo_null 1 >/dev/null 2>&1
  pactl suspend-sink zuvalo_null 0 >/dev/null 2>&1
  export SDL_AUDIODRIVER=pulseaudio ZUVALO_NULL_SINK=1
  return 0
}
