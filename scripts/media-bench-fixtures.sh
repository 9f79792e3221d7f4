#!/usr/bin/env bash
# Makes the music files the media benchmark plays: 30-second and 600-second pieces in wav, ogg
# and mp3 (with the encoder's tag, which gives the length), and a 30-minute mp3 without the tag,
# whose length needs a scan. Skips the work when the files are already there.
# Usage: scripts/media-bench-fixtures.sh OUTPUT_DIR
set -euo pipefail
out=$1
[[ -f "$out/fixtures.stamp" ]] && exit 0
mkdir -p "$out"
cd "$out"
for seconds in 30 600; do
  # A slow chord sweep with a beat, so every codec has real work to do.
  sox -q -n -r 44100 -c 2 -b 16 "song$seconds.wav" synth "$seconds" \
    sine 220-440 sine 330-660 tremolo 2 60 gain -9
  sox -q "song$seconds.wav" -C 3 "song$seconds.ogg"
  lame --quiet -V 4 "song$seconds.wav" "song$seconds.mp3"
done
sox -q -n -r 44100 -c 2 -b 16 long.wav synth 1800 sine 220-440 sine 330-660 tremolo 2 60 gain -9
lame --quiet -V 4 -t long.wav song1800-noxing.mp3
rm long.wav
touch fixtures.stamp
