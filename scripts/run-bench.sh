#!/usr/bin/env bash
# Runs every benchmark program of a build, draws docs/timing.png from the timing series, then
# merges their figures into results.json and prints them beside their goals (bench/goals.tsv).
# Usage: scripts/run-bench.sh BUILD_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/bench}
figures="$build/figures"
rm -rf "$figures" && mkdir -p "$figures"
export ZUVALO_BENCH_DIR="$figures"

status=0
for program in "$build"/bench-bin/bench_*; do
  [[ -x "$program" ]] || continue
  echo "== $(basename "$program")"
  "$program" || { echo "!! $(basename "$program") failed"; status=1; }
done

# Our player's timing once more against PipeWire's PulseAudio server (skipped without it).
if [[ -x "$build/bench-bin/bench_timing_player" ]]; then
  echo "== bench_timing_player on PipeWire"
  ZUVALO_TIMING_KEY=player.pipewire "$root/scripts/pipewire-env.sh" \
    "$build/bench-bin/bench_timing_player"
  code=$?
  [[ $code == 0 || $code == 77 ]] || { echo "!! bench_timing_player on PipeWire failed"; status=1; }
fi

# The timing picture, from the series the timing programs wrote. matplotlib comes from Debian's
# python3-matplotlib, which only the system's python3 sees.
python=/usr/bin/python3
[[ -x $python ]] || python=python3
"$python" "$root/scripts/plot-timing.py" "$figures" "$root/docs/timing.png" ||
  echo "!! docs/timing.png not drawn"
"$python" "$root/scripts/plot-rate-timing.py" "$figures" "$root/docs/timing-rate.png" ||
  echo "!! docs/timing-rate.png not drawn"

python3 "$root/scripts/bench-report.py" "$figures" "$root/bench/goals.tsv" "$build/results.json"
exit $status
