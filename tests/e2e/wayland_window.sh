#!/usr/bin/env bash
# The real program in a Wayland session on a headless compositor (sway) with no X display: it
# opens its 608 × 488 window as a native Wayland client, and closing the window ends it with
# status 0.
# Usage: wayland_window.sh LUMIPAD_BINARY
set -euo pipefail
binary=$1
fail() { echo "wayland_window: $*" >&2; exit 1; }
for tool in sway swaymsg jq; do
  command -v "$tool" >/dev/null || fail "$tool is not installed; scripts/install-deps.sh installs it"
done

scratch=$(mktemp -d)
sway_pid='' app_pid=''
cleanup() {
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  [ -z "$sway_pid" ] || kill "$sway_pid" 2>/dev/null || true
  wait
  rm -rf "$scratch"
}
trap cleanup EXIT

# The compositor gets a run-time folder of its own. It refuses to run as root, so under root it
# runs as nobody; the program, as root, may still connect to its socket.
compositor=$scratch/compositor
mkdir -m 700 "$compositor"
printf 'xwayland disable\n' >"$compositor/config"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 711 "$scratch"
  chown -R nobody:nogroup "$compositor"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$compositor" XDG_RUNTIME_DIR="$compositor" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  "${as_user[@]}" sway -c "$compositor/config" >"$scratch/sway.log" 2>&1 &
sway_pid=$!

# Waits up to 20 s for a command to succeed.
eventually() {
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
socket() { compgen -G "$compositor/$1" >/dev/null; }
eventually socket 'wayland-*[0-9]' && eventually socket 'sway-ipc.*.sock' \
  || { cat "$scratch/sway.log" >&2; fail "sway did not start"; }
display=$(compgen -G "$compositor/wayland-*[0-9]" | head -1)
export SWAYSOCK
SWAYSOCK=$(compgen -G "$compositor/sway-ipc.*.sock" | head -1)

# A Wayland session as a desktop sets it up, without XWayland. A program that does not end
# within a minute is stopped, and the check fails.
mkdir -m 700 "$scratch/run"
env -u DISPLAY -u QT_QPA_PLATFORM XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="$display" \
  XDG_RUNTIME_DIR="$scratch/run" timeout 60 "$binary" 2>"$scratch/lumipad.err" &
app_pid=$!

# The program's window as sway sees it: the protocol it speaks, and its size.
window() {
  swaymsg -t get_tree | jq -r '.. | objects | select(.app_id? == "lumipad")
    | "\(.shell) \(.geometry.width)x\(.geometry.height) \(.window_rect.width)x\(.window_rect.height)"'
}
has_window() { [ -n "$(window)" ]; }
eventually has_window || { cat "$scratch/lumipad.err" >&2; fail "no Lumipad window appeared"; }
seen=$(window)
echo "wayland_window: shell, size, shown size: $seen"
[ "$seen" = "xdg_shell 608x488 608x488" ] || fail "expected 'xdg_shell 608x488 608x488', saw '$seen'"

swaymsg '[app_id="lumipad"] kill' >/dev/null
status=0
wait "$app_pid" || status=$?
app_pid=''
[ "$status" -eq 0 ] || { cat "$scratch/lumipad.err" >&2; fail "the program ended with status $status"; }
echo "wayland_window: closed, exit status 0"
