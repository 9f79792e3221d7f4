#!/usr/bin/env bash
# Makes the small music files the media tests play: tones in wav, ogg and mp3 (one mp3 without
# the Xing/LAME header, whose length is only known by scanning), plus damaged copies.
# Usage: scripts/media-fixtures.sh OUTPUT_DIR
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
sox -q -n -r 44100 -c 2 -b 16 tone.wav synth 1.5 sine 440 gain -6
sox -q -n -r 22050 -c 1 -b 16 mono22k.wav synth 0.5 sine 330 gain -6
sox -q -n -r 44100 -c 2 short.wav synth 0.3 sine 550 gain -6
sox -q tone.wav tone.ogg
sox -q -n -r 44100 -c 2 -b 16 two-seconds.wav synth 2 sine 440 gain -6
sox -q -n -r 44100 -c 2 -b 16 three-seconds.wav synth 3 sine 440 gain -6
lame --quiet -V 4 two-seconds.wav tagged.mp3
lame --quiet -V 4 -t two-seconds.wav untagged.mp3
sox -q tone.wav tone.flac
sox -q -n -r 48000 -c 2 -b 16 tone48k.wav synth 1.5 sine 440 gain -6
opusenc --quiet tone48k.wav tone.opus
# Chained Ogg: two streams one after the other (the second mono), as a joined download would be.
sox -q -n -r 44100 -c 1 -b 16 mono44k.wav synth 1 sine 660 gain -6
sox -q mono44k.wav mono44k.ogg
cat tone.ogg mono44k.ogg >chained.ogg
opusenc --quiet --serial 4242 mono44k.wav mono.opus
cat tone.opus mono.opus >chained.opus
# Cut short, as a half-copied download: a long stream broken off in the middle of a page.
sox -q -n -r 44100 -c 2 -b 16 ten-seconds.wav synth 10 sine 440 gain -6
sox -q ten-seconds.wav ten-seconds.ogg
head -c "$(($(stat -c %s ten-seconds.ogg) / 2 + 777))" ten-seconds.ogg >cut-short.ogg
opusenc --quiet ten-seconds.wav ten-seconds.opus
head -c "$(($(stat -c %s ten-seconds.opus) / 2 + 777))" ten-seconds.opus >cut-short.opus
# Damaged copies: the first part of each file only.
head -c 60 tone.wav >truncated.wav
head -c 200 tone.ogg >truncated.ogg
head -c 300 tagged.mp3 >truncated.mp3
touch fixtures.stamp
