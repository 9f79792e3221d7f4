#!/usr/bin/env bash
# Runs every fuzz target for SECONDS on its seeds (scripts/fuzz-seeds.sh) and on the corpus kept
# from earlier runs in BUILD_DIR, FUZZ_JOBS targets at a time (default 1), then prints the
# executions per target. With --until-goal a target stops as soon as it has run its goal (10
# million inputs for the step data, tempo file and MIDI parsers, 1 million for each decoder and
# chart reader), SECONDS being
# the most it may take. Fails when a target finds a crash, a leak, a hang or a failed check; the
# input that did it is left in BUILD_DIR/artifacts/<target>/.
# FUZZ_TARGETS="step_line midi_file" runs only those.
# Usage: scripts/fuzz.sh BUILD_DIR SECONDS [--until-goal]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=$2
until_goal=${3:-}
jobs=${FUZZ_JOBS:-1}
# The slowest first, so that two at a time finish close together.
targets=(decode_mp3 decode_ogg decode_wav chart_ssc chart_sm chart_qua chart_osu step_file
  tempo_file midi_file step_line)
if [[ -n ${FUZZ_TARGETS:-} ]]; then read -ra targets <<<"$FUZZ_TARGETS"; fi

seeds=$build/seeds
if [[ ! -f $seeds/.made || $root/scripts/fuzz-seeds.sh -nt $seeds/.made ||
      $root/scripts/media-fixtures.sh -nt $seeds/.made ]]; then
  "$root/scripts/fuzz-seeds.sh" "$seeds"
  touch "$seeds/.made"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_odr_violation=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}

# The largest input and the goal of each target: step data inputs are kept short (a few lines
# reach every state); a decoder needs room for its headers and a few frames.
# A chart needs room for its header, timing and a few measures.
max_len() { case $1 in step_* | tempo_*) echo 512 ;; midi_* | chart_*) echo 4096 ;; *) echo 16384 ;; esac; }
goal() { case $1 in decode_* | chart_*) echo 1000000 ;; *) echo 10000000 ;; esac; }
# The most memory a target may use. The decoders get more: libvorbis leaks about 3 KB for each
# damaged Ogg file libsndfile refuses (suppressed in tests/lsan.supp), which over a million runs
# adds up to a few GB.
rss_limit() { case $1 in decode_*) echo 6144 ;; *) echo 2048 ;; esac; }

run_one() {
  local target=$1 runs=-1
  [[ $until_goal == --until-goal ]] && runs=$(goal "$target")
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target" "$build/logs"
  if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -runs="$runs" -timeout=30 \
      -rss_limit_mb="$(rss_limit "$target")" -max_len="$(max_len "$target")" -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target/" \
      "$build/corpus/$target" "$seeds/$target" >"$build/logs/$target.log" 2>&1; then
    echo ok >"$build/logs/$target.status"
  else
    echo FAILED >"$build/logs/$target.status"
  fi
}

echo "Fuzzing ${#targets[@]} targets for ${seconds} s each, $jobs at a time"
for target in "${targets[@]}"; do
  rm -f "$build/logs/$target.status"
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  run_one "$target" &
done
wait

failed=0
printf '%-12s %14s %10s %10s %8s  %s\n' target executions goal "per sec" corpus result
for target in "${targets[@]}"; do
  log=$build/logs/$target.log
  status=$(cat "$build/logs/$target.status" 2>/dev/null || echo FAILED)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  corpus=$(find "$build/corpus/$target" -type f | wc -l)
  printf '%-12s %14s %10s %10s %8s  %s\n' "$target" "${runs:-?}" "$(goal "$target")" \
    "${speed:-?}" "$corpus" "$status"
  if [[ $status != ok ]]; then
    failed=1
    echo "---- $log (last lines) ----"
    tail -n 40 "$log"
  fi
done
exit $failed
