#!/usr/bin/env bash
# Tries the chart editor natively on Wayland: starts a headless sway, opens the editor on a
# scratch chart with Qt's Wayland plugin, sends keys through a virtual keyboard (wtype) and checks
# that they edit and save: F1 opens "Keyboard Shortcuts", Tab selects the first note, Alt+Down
# twice nudges it 2 ms later, Ctrl+S saves, Ctrl+Z twice and Ctrl+S save it back.
# Not part of `make test`: sway will not start as root, and CI runs as root with no display. Needs
# the sway, wtype and qt6-wayland packages; run as root it runs the editor as USER (default
# nobody), who must be able to read the program.
# Usage: scripts/wayland-keys.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
user=${USER_FOR_WAYLAND:-nobody}
work=$(mktemp -d)
chmod 755 "$work"
as_user() { if [[ $(id -u) -eq 0 ]]; then runuser -u "$user" -- "$@"; else "$@"; fi; }
cleanup() {
  as_user pkill -f "$program --edit $work" 2>/dev/null || true
  # runuser's child is the process itself: stop both.
  for pid in ${hold:-} ${sway:-}; do pkill -P "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 700 "$work/run"
printf 'A 1000\r\nB 2000\r\nX 3000\r\n' >"$work/chart.zvl"
printf 'output HEADLESS-1 resolution 1280x800\n' >"$work/sway.conf"
[[ $(id -u) -eq 0 ]] && chown -R "$user" "$work"
export XDG_RUNTIME_DIR=$work/run HOME=$work WAYLAND_DISPLAY=wayland-1
as_user env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
sway=$!
for _ in $(seq 50); do [[ -S $work/run/wayland-1 ]] && break; sleep 0.1; done
[[ -S $work/run/wayland-1 ]] || { cat "$work/sway.log"; echo "wayland-keys: sway did not start" >&2; exit 1; }

# A keyboard held for the whole run: one made per key press would come and go before the
# editor has bound it, and the press would be lost.
as_user wtype -s 600000 &
hold=$!
as_user env QT_QPA_PLATFORM=wayland "$program" --edit "$work/chart.zvl" >"$work/editor.log" 2>&1 &
swaysock() { ls "$work"/run/sway-ipc.*.sock; }
titles() { as_user env SWAYSOCK="$(swaysock)" swaymsg -t get_tree | grep -o '"name": "[^"]*"'; }
wait_for() {
  for _ in $(seq 50); do titles | grep -qF "$1" && return 0; sleep 0.1; done
  echo "wayland-keys: no window \"$1\"" >&2
  titles >&2
  return 1
}
key() { as_user wtype "$@"; sleep 0.3; }

wait_for 'Chart Editor - chart.zvl'
key -k F1
wait_for 'Keyboard Shortcuts'
key -k Escape
key -k Tab
key -M alt -k Down -m alt
key -M alt -k Down -m alt
key -M ctrl -k s -m ctrl
sleep 1
nudged=$(head -n 1 "$work/chart.zvl")
key -M ctrl -k z -m ctrl
key -M ctrl -k z -m ctrl
key -M ctrl -k s -m ctrl
sleep 1
back=$(head -n 1 "$work/chart.zvl")
if [[ $nudged == $'A 1002\r' && $back == $'A 1000\r' ]]; then
  echo "wayland-keys: keys edit and save on Wayland"
else
  echo "wayland-keys: after the nudge the chart starts '${nudged@Q}', after the undo '${back@Q}'" >&2
  exit 1
fi
