#!/usr/bin/env bash
# Makes the music the analysis benchmark reads: ten minutes at 125 BPM (a loud noise hit on every
# beat, accented on the first of each bar, a soft one between beats) over a slow chord sweep, as
# an mp3 with the encoder's tag. The first beat is at 0 ms. Skips the work when it is there.
# Usage: scripts/analysis-bench-fixtures.sh OUTPUT_DIR
set -euo pipefail
out=$1
[[ -f "$out/fixtures.stamp" ]] && exit 0
mkdir -p "$out"
cd "$out"
# Each piece is 0.24 s (10584 samples), so every beat falls on an exact sample.
sox -R -q -n -r 44100 -c 1 -b 16 accent.wav synth 0.06 pinknoise fade q 0 0.06 0.055 pad 0 0.18
sox -R -q -n -r 44100 -c 1 -b 16 beat.wav synth 0.06 pinknoise fade q 0 0.06 0.055 gain -4 pad 0 0.18
sox -R -q -n -r 44100 -c 1 -b 16 soft.wav synth 0.03 whitenoise fade q 0 0.03 0.028 gain -16 pad 0 0.21
sox -q accent.wav soft.wav beat.wav soft.wav beat.wav soft.wav beat.wav soft.wav bar.wav
sox -q bar.wav pattern.wav repeat 312 trim 0 600
sox -R -q -n -r 44100 -c 1 -b 16 sweep.wav synth 600 sine 220-440 sine 330-660 gain -18
sox -q -m pattern.wav sweep.wav -c 2 beats600.wav gain -n -3
lame --quiet -V 4 beats600.wav beats600.mp3
rm accent.wav beat.wav soft.wav bar.wav pattern.wav sweep.wav beats600.wav
touch fixtures.stamp
