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
# File shapes found in the wild, from one ten-second tone (tests/media/FileShapesTest.cpp).
# A tagged MP3 (its first frame holds the encoder's tag) cut at a quarter, at 60 % plus a few
# bytes (mid-frame), and inside the tag's own frame; a FLAC cut mid-frame.
lame --quiet -V 4 ten-seconds.wav ten-seconds.mp3
mp3size=$(stat -c %s ten-seconds.mp3)
head -c "$((mp3size / 4))" ten-seconds.mp3 >cut-quarter.mp3
head -c "$((mp3size * 6 / 10 + 333))" ten-seconds.mp3 >cut-mid-frame.mp3
head -c 100 ten-seconds.mp3 >cut-in-tag-frame.mp3
sox -q ten-seconds.wav ten-seconds.flac
head -c "$(($(stat -c %s ten-seconds.flac) / 2 + 777))" ten-seconds.flac >cut-short.flac
# Chains whose links share one serial number (any two files of one encoder joined with cat),
# and the same with distinct serials, for Vorbis and Opus.
oggenc --quiet --serial 1 -o serial1-a.ogg two-seconds.wav
oggenc --quiet --serial 1 -o serial1-b.ogg three-seconds.wav
oggenc --quiet --serial 2 -o serial2-b.ogg three-seconds.wav
cat serial1-a.ogg serial1-b.ogg >chain-same-serial.ogg
cat serial1-a.ogg serial2-b.ogg >chain-distinct-serials.ogg
opusenc --quiet --serial 1 two-seconds.wav serial1-a.opus
opusenc --quiet --serial 1 three-seconds.wav serial1-b.opus
opusenc --quiet --serial 2 three-seconds.wav serial2-b.opus
cat serial1-a.opus serial1-b.opus >chain-same-serial.opus
cat serial1-a.opus serial2-b.opus >chain-distinct-serials.opus
sox -q -n -r 22050 -c 2 -b 16 rate22k.wav synth 1 sine 440 gain -6
oggenc --quiet --serial 1 -o serial1-22k.ogg rate22k.wav
cat serial1-a.ogg serial1-22k.ogg >chain-same-serial-rates.ogg
# ID3v2 tags of 0.5, 1.5 and 3 MB (a cover picture of noise, so frame headers by chance)
# before a tagged and an untagged MP3.
syncsafe() { # N: the four bytes of seven bits each, as printf escapes
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((($1 >> 21) & 127)) $((($1 >> 14) & 127)) \
    $((($1 >> 7) & 127)) $(($1 & 127))
}
id3v2() { # SIZE: a version 2.4 tag of one picture frame, SIZE bytes in all
  local picture=$(($1 - 20 - 13))
  printf 'ID3\x04\x00\x00'
  printf "$(syncsafe $(($1 - 10)))"
  printf 'APIC'
  printf "$(syncsafe $(($1 - 20)))"
  printf '\x00\x00\x00image/png\x00\x03\x00'
  (sox -R -q -n -t u8 -r 48000 -c 1 - synth 70 whitenoise 2>/dev/null || true) | head -c "$picture"
}
for size in 512 1536 3072; do
  id3v2 $((size * 1024)) >id3v2-$size.bin
  cat id3v2-$size.bin tagged.mp3 >id3v2-${size}k-tagged.mp3
  cat id3v2-$size.bin untagged.mp3 >id3v2-${size}k-untagged.mp3
  rm id3v2-$size.bin
done
# Damaged copies: the first part of each file only.
head -c 60 tone.wav >truncated.wav
head -c 200 tone.ogg >truncated.ogg
head -c 300 tagged.mp3 >truncated.mp3
touch fixtures.stamp
