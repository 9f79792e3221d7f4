#!/usr/bin/env bash
# Checks the names in the project's own sources against the root .clang-tidy (only
# readability-identifier-naming: free functions PascalCase, member functions camelCase, m_
# members, k constants, the system's own names as exceptions). Every tracked .cpp of src/, tests/,
# bench/, fuzz/, tools/ and assets/ is read with its flags from BUILD_DIR's compile_commands.json
# (the dev preset lists the benchmarks and fuzz targets there without building them), and every
# header of those folders it includes; generated files and third-party headers are not checked.
# Runs one clang-tidy per core. Fails, printing each offending name once, when a name breaks the
# rule.
# Reading a source takes clang-tidy seconds, so the check reads only the sources that changed since
# their names were last found clean: scripts/names-checked.txt records those by a hash of all the
# check reads for each (scripts/names_record.py); the check rewrites it when all are clean. Commit
# it with the sources: a clean clone then reads only what changed after it was written.
# Usage: scripts/check-names.sh BUILD_DIR [--all | FILE...]  (--all: read every source again;
# FILEs: only those, while fixing names, the record left as it is)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
jobs=$(nproc)
folders='src|tests|bench|fuzz|tools|assets'

cd "$root"
all=false
if [[ ${1:-} == --all ]]; then all=true; shift; fi
record=false
if [[ $# -gt 0 ]]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' | grep -E "^($folders)/")
  record=true
fi
# A source is read with its own flags; one that this configuration does not list (a benchmark
# whose optional library is not installed) is named and left out.
mapfile -t files < <(python3 -c '
import json, os, sys
database = {os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}
for f in sys.argv[2:]:
    if os.path.realpath(f) in database:
        print(f)
    else:
        print(f"check-names: {f} left out (not configured here)", file=sys.stderr)
' "$build/compile_commands.json" "${files[@]}")

every=("${files[@]}")
if [[ $record == true && $all == false ]]; then
  mapfile -t files < <(python3 scripts/names_record.py pending "$build" "${every[@]}")
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
if [[ ${#files[@]} -gt 0 ]]; then
  printf '%s\n' "${files[@]}" |
    xargs -P "$jobs" -n 2 "$tidy" -p "$build" --quiet --extra-arg=-Wno-everything \
      --header-filter="^$root/($folders)/" >"$log" 2>&1 || status=$?
fi
# clang-tidy repeats a header's finding for every file that includes it: each finding once.
grep -E '(error|warning):' "$log" | sort -u || true
if [[ $status -ne 0 ]]; then
  grep -qE '(error|warning):' "$log" || cat "$log"
  echo "check-names: names that break the rule (see .clang-tidy)" >&2
  exit 1
fi
if [[ $record == true ]]; then
  python3 scripts/names_record.py record "$build" "${every[@]}"
  echo "check-names: clean (${#every[@]} files, ${#files[@]} of them read, the rest unchanged since)"
else
  echo "check-names: clean (${#files[@]} files)"
fi
