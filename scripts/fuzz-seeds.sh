#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets, one folder per target: step lines and step files
# like the tests', small MIDI files, and the media test fixtures (scripts/media-fixtures.sh) for
# the decoders.
# Usage: scripts/fuzz-seeds.sh OUTPUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
rm -rf "$out"
mkdir -p "$out"/{step_line,step_file,midi_file,decode_wav,decode_ogg,decode_mp3}

n=0
seed() { # seed TARGET BYTES (printf escapes)
  n=$((n + 1))
  printf '%b' "$2" >"$out/$1/seed-$n"
}

for line in 'L 1520' 'A 0' 'R -15' 'X $1F' 'Y -40' 'B  300' 'A1520' 'A9' 'L 1520 ' 'R' '' \
  'A +42' 'A $FFFFFFFF' 'B 2147483648' 'X -2147483648' 'Y 0x7fffffff' 'L -0X80000000' 'R x10'; do
  seed step_line "$line"
done

# Step file inputs: a byte for the read size, a byte for the memory limit, then the file.
seed step_file '\x04\xffL 1520\r\nA 1987\r\n'
seed step_file '\x00\xffL 1\nA 2\n'
seed step_file '\x01\xffL 1\rA 2\r'
seed step_file '\x02\xffL 1\n\rA 2'
seed step_file '\x03\x10L 1\r\n\r\n\r\nA 2\r\n'
seed step_file '\x07\xffL 1\r\nA 2\x00B 3\r\n'
seed step_file '\x05\x02\xef\xbb\xbfL 1\r\nR -15'

# MIDI: format 0 with a tempo and one note; format 1 with a tempo track and running status and a
# system exclusive message; SMPTE timing.
seed midi_file 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0MTrk\x00\x00\x00\x14\x00\xff\x51\x03\x07\xa1\x20\x00\x90\x3c\x64\x83\x60\x80\x3c\x40\x00\xff\x2f\x00'
seed midi_file 'MThd\x00\x00\x00\x06\x00\x01\x00\x02\x00\x60MTrk\x00\x00\x00\x12\x00\xff\x51\x03\x0f\x42\x40\x60\xff\x51\x03\x07\xa1\x20\x00\xff\x2f\x00MTrk\x00\x00\x00\x18\x00\xf0\x03\x7e\x7f\xf7\x00\x90\x40\x50\x30\x40\x00\x00\xc0\x05\x10\xb0\x07\x64\x00\xff\x2f\x00'
seed midi_file 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\xe7\x28MTrk\x00\x00\x00\x0d\x00\x90\x3c\x64\x81\x00\x80\x3c\x00\x00\xff\x2f\x00'

fixtures=$(mktemp -d)
trap 'rm -rf "$fixtures"' EXIT
"$here/media-fixtures.sh" "$fixtures" >/dev/null
for format in wav ogg mp3; do
  cp "$fixtures"/*."$format" "$out/decode_$format/"
  cp "$here"/../tests/media/fuzz-regressions/*."$format" "$out/decode_$format/" 2>/dev/null || true
done
