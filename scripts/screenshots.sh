#!/usr/bin/env bash
# Takes the documentation's pictures of the windows. Run inside scripts/test-env.sh (Xvfb).
# Usage: scripts/screenshots.sh BUILD_DIR
set -euo pipefail
build=${1:-build/dev}
root=$(cd "$(dirname "$0")/.." && pwd)
# A quiet tone for the recorder to play while it records.
music_dir=$(mktemp -d)
trap 'rm -rf "$music_dir"' EXIT
music=$music_dir/song.wav
sox -q -n -r 44100 -c 2 -b 16 "$music" synth 30 sine 440 gain -30
# A beat every half second for the chart editor's take: a short click, then quieter hum.
beats=$music_dir/beats.wav
sox -q -n -r 44100 -c 2 -b 16 "$beats" synth 0.5 sine 220 fade q 0.002 0.5 0.45 gain -6 repeat 39
QT_QPA_PLATFORM=xcb "$build/tools/screenshots/screenshots" "$root/docs" "$music" "$beats"
# Again at double pixel density: previewer-2x.png, recorder-2x.png and editor-2x.png.
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$build/tools/screenshots/screenshots" "$root/docs" "$music" \
  "$beats"
QT_QPA_PLATFORM=xcb "$build/tests/display/display_screenshots" "$root/docs"
