#!/usr/bin/env bash
# Makes the Debian package of a configured build tree, unpacks it into a temporary root and checks
# what it installs: the program answers --version, the desktop entry and the AppStream metainfo
# are valid, the icon is in the hicolor theme at every size, and the dependencies came from
# dpkg-shlibdeps. Usage: package-test.sh BUILD_DIR VERSION
set -euo pipefail

build=$1
version=$2
id=org.example.zuvalo.stepgen
work=$(mktemp -d /tmp/zuvalo-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() { echo "package-test: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)
[[ $(basename "$deb") == "zuvalo-stepgen_${version}_amd64.deb" ]] || fail "unexpected name $deb"

root="$work/root"
dpkg-deb -x "$deb" "$root"

out=$(env -i PATH=/usr/bin:/bin "$root/usr/bin/zuvalo-stepgen" --version)
[[ "$out" == "zuvalo-stepgen $version" ]] || fail "--version said: $out"

desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop entry invalid"
grep -qx 'Name=KELDA Beta 0.0.2.1' "$root/usr/share/applications/$id.desktop" ||
  fail "desktop entry is not named after the application title"
grep -qx 'Exec=zuvalo-stepgen --edit' "$root/usr/share/applications/$id.desktop" ||
  fail "desktop entry has no Chart Editor action"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "metainfo invalid"; }

for size in 48 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [[ -f "$icon" ]] || fail "no $size px icon"
  dims=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24)
print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$icon")
  [[ "$dims" == "${size}x${size}" ]] || fail "$icon: $dims"
done
grep -q '<svg' "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" || fail "no scalable icon"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6 qt6-qpa-plugins; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

# The licence: GPL 3 or later, machine-readable where Debian keeps it, and said so in the metainfo.
copyright="$root/usr/share/doc/zuvalo-stepgen/copyright"
grep -qx 'License: GPL-3.0-or-later' "$copyright" || fail "no GPL-3.0-or-later in $copyright"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
  "$root/usr/share/metainfo/$id.metainfo.xml" || fail "metainfo names another licence"

# Nothing else is installed: only the program, its desktop files and its licence.
unexpected=$(cd "$root" && find . -type f | grep -v -e '^./usr/bin/zuvalo-stepgen$' \
  -e "^./usr/share/applications/$id.desktop$" -e "^./usr/share/metainfo/$id.metainfo.xml$" \
  -e "^./usr/share/icons/hicolor/" -e '^./usr/share/doc/zuvalo-stepgen/copyright$' || true)
[[ -z "$unexpected" ]] || fail "unexpected files: $unexpected"
echo "package-test: $(basename "$deb") installs and runs; Depends: $depends"
