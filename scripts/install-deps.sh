#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Only missing packages are installed; sudo is used when not running as root.
# Usage: scripts/install-deps.sh [--bench]
set -euo pipefail

packages=(
  cmake ninja-build g++ clang lld clang-format clang-tidy pkg-config make python3
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-wayland libgl-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev libmpg123-dev libvorbis-dev libopusfile-dev libfluidsynth-dev libsdl2-dev libpulse-dev timgm6mb-soundfont
  librubberband-dev libsamplerate0-dev libaubio-dev
  pulseaudio pulseaudio-utils xvfb xauth x11-utils python3-xlib openbox
  pipewire-bin pipewire-pulse wireplumber dbus-daemon
  desktop-file-utils appstream dpkg-dev
  fonts-liberation fonts-dejavu-core
  sox libsox-fmt-all lame opus-tools vorbis-tools
  clang-14 libclang-rt-14-dev llvm-14
)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(libxtst-dev libsdl2-mixer-dev qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
    python3-matplotlib stress-ng libqm-dsp-dev libsoundtouch-dev openttd-openmsx
    libopenmpt-dev tecnoballz-data ri-li-data)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
