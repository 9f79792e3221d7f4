#!/usr/bin/env bash
# Takes the documentation's pictures of the windows. Run inside scripts/test-env.sh (Xvfb).
# Usage: scripts/screenshots.sh BUILD_DIR
set -euo pipefail
build=${1:-build/dev}
root=$(cd "$(dirname "$0")/.." && pwd)
QT_QPA_PLATFORM=xcb "$build/tools/screenshots/screenshots" "$root/docs"
QT_QPA_PLATFORM=xcb "$build/tests/display/display_screenshots" "$root/docs"
