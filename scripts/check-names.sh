#!/usr/bin/env bash
# Checks the names in the project's own sources against the root .clang-tidy (only
# readability-identifier-naming: free functions PascalCase, member functions camelCase, m_
# members, k constants, the system's own names as exceptions). Every tracked .cpp of src/, tests/,
# bench/, fuzz/, tools/ and assets/ is read with its flags from BUILD_DIR's compile_commands.json
# (the dev preset lists the benchmarks and fuzz targets there without building them), and every
# header of those folders it includes; generated files and third-party headers are not checked.
# Runs one clang-tidy per core. Fails, printing each offending name once, when a name breaks the
# rule.
# Usage: scripts/check-names.sh BUILD_DIR [FILE...]  (FILEs: only those, while fixing names)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
jobs=$(nproc)
folders='src|tests|bench|fuzz|tools|assets'

cd "$root"
if [[ $# -gt 0 ]]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' | grep -E "^($folders)/")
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

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 2 "$tidy" -p "$build" --quiet --extra-arg=-Wno-everything \
    --header-filter="^$root/($folders)/" >"$log" 2>&1 || status=$?
# clang-tidy repeats a header's finding for every file that includes it: each finding once.
grep -E '(error|warning):' "$log" | sort -u || true
if [[ $status -ne 0 ]]; then
  grep -qE '(error|warning):' "$log" || cat "$log"
  echo "check-names: names that break the rule (see .clang-tidy)" >&2
  exit 1
fi
echo "check-names: clean (${#files[@]} files)"
