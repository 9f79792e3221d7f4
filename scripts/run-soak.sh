#!/usr/bin/env bash
# Runs the soak programs of a build (a 30-minute recording and a 30-minute preview, one after the
# other: both play real sound), then merges their figures into soak-results.json and prints them.
# ZUVALO_SOAK_MINUTES shortens the runs.
# Usage: scripts/run-soak.sh BUILD_DIR
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/bench}
figures="$build/soak"
rm -rf "$figures" && mkdir -p "$figures"
export ZUVALO_BENCH_DIR="$figures"

status=0
for program in "$build"/soak-bin/bench_soak_*; do
  [[ -x "$program" ]] || continue
  echo "== $(basename "$program")"
  "$program" || { echo "!! $(basename "$program") failed"; status=1; }
done
python3 "$root/scripts/bench-report.py" "$figures" "$root/bench/goals.tsv" "$build/soak-results.json"
exit $status
