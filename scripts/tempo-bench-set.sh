#!/usr/bin/env bash
# Makes the tempo evaluation set the tempo benchmark runs on: written patterns at known tempi
# and excerpts of the MIDI compositions of Debian's openttd-openmsx, rendered with the General
# MIDI soundfont, and the tracker modules of Debian's tecnoballz-data and ri-li-data, rendered
# with libopenmpt; each track a wav with its .tempo and .beats beside it, listed in set.tsv.
# Only these two packages' modules are in the set: modules from elsewhere are kept apart, to
# check the finder on music it was never tuned on.
# Skips the work when the set is already there.
# Usage: scripts/tempo-bench-set.sh OUTPUT_DIR MAKE_TEMPO_SET_PROGRAM
set -euo pipefail
out=$1
maker=$2
stamp="$out/set.stamp"
[[ -f "$stamp" && "$stamp" -nt "$maker" ]] && exit 0
soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
midi=/usr/share/games/openttd/baseset/openmsx
modules=(/usr/share/games/tecnoballz/musics/*.mod /usr/share/games/ri-li/Ri-li/Sounds/*.xm
  /usr/share/games/ri-li/Ri-li/Sounds/*.mod)
for need in "$soundfont" "$midi" "${modules[@]}"; do
  [[ -e "$need" ]] || { echo "tempo-bench-set: $need is missing (scripts/install-deps.sh --bench)" >&2; exit 1; }
done
rm -rf "$out" && mkdir -p "$out"
"$maker" "$out" "$soundfont" "$midi" "${modules[@]}"
touch "$stamp"
