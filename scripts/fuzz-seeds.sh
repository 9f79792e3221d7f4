#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets, one folder per target: step lines and step files
# like the tests', tempo files, small charts of the other games' formats, small MIDI files, and
# the media test fixtures (scripts/media-fixtures.sh) for the decoders.
# Usage: scripts/fuzz-seeds.sh OUTPUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
rm -rf "$out"
mkdir -p "$out"/{step_line,step_file,tempo_file,midi_file,decode_wav,decode_ogg,decode_mp3} \
  "$out"/{chart_sm,chart_ssc,chart_osu,chart_qua}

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

# Tempo files: a map with comments, tabs and a sign; bad fields; CR LF.
seed tempo_file '# BEAT_MS BPM BEATS_PER_BAR\n1234.56 128.000 4\n60000 97.5 3\n'
seed tempo_file '# x\n\n\t-500\t+60\t7\n1000 1000 64\n'
seed tempo_file '1000 120 4\r\n1001.5 120 4\r\n-inf 120 4\n'

# Charts: each format with tempo changes, pauses, holds, mines and several charts.
seed chart_sm '#TITLE:T;\n#MUSIC:a.ogg;\n#OFFSET:-0.1;\n#BPMS:0=150,\n4=200;\n#STOPS:2=0.5;\n#NOTES:\n dance-solo:\n d:\n Hard:\n 9:\n 0,0,0,0,0:\n100000\n020000\n003000\n00004M\n,\n000001\n00L000\n;\n#NOTES:dance-single::Easy:1::1000\n;\n'
seed chart_sm '\xef\xbb\xbf#BPMS:0=120\r\n#NOTES:dance-solo::Edit:1::1[1]{x}0000\r\n,\r\n010000\r\n000000\r\n000000\r\n'
seed chart_ssc '#VERSION:0.83;\n#OFFSET:0;\n#BPMS:0=120,1.5=60;\n#DELAYS:1=0.5;\n#WARPS:2=1;\n#NOTEDATA:;\n#STEPSTYPE:dance-solo;\n#DIFFICULTY:Hard;\n#METER:8;\n#FAKES:3=1;\n#NOTES:\n100000\n010000\n001000\n000100\n,\n0F0000\n;\n#NOTEDATA:;\n#STEPSTYPE:dance-solo;\n#BPMS:0=240;\n#NOTES:\n111111\n'
seed chart_osu 'osu file format v14\n\n[General]\nAudioFilename: a.mp3\nMode: 3\n\n[Metadata]\nTitle:T\nVersion:6K\n\n[Difficulty]\nCircleSize:6\nOverallDifficulty:8\n\n[TimingPoints]\n1200,428.571428571429,4,2,0,60,1,0\n5000,-50,4,2,0,60,0,0\n\n[HitObjects]\n42,192,1200,1,0,0:0:0:0:\n85,192,1628,128,0,2000:0:0:0:0:\n511,192,2914,5,0,0:0:0:0:\n'
seed chart_qua 'AudioFile: a.mp3\nMode: Keys6\nTitle: '"'"'It'"''"'s'"'"'\nTimingPoints:\n- Bpm: 150\n- StartTime: 16000.5\n  Bpm: 75.25\n  Signature: Triple\nHitObjects:\n- Lane: 1\n- StartTime: 400\n  Lane: 6\n  EndTime: 800\n  KeySounds:\n  - Sample: 1\n    Volume: 100\n'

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
