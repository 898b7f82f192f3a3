#!/bin/sh
# Runs a command as a client of a Wayland compositor of its own: a headless
# weston (software rendering, no input devices) on a socket and runtime folder
# that no other test shares, with the toolkit told to use its Wayland platform
# and no X display to fall back to. --debug lets weston-screenshooter take
# pictures of the output.
# Exits 77 (skipped) only when weston cannot start on this machine; otherwise
# with the command's status.
# Usage: under_weston.sh COMMAND [ARGUMENT...]
set -u
runtime="$(mktemp -d)"
chmod 700 "$runtime"
socket="wayland-ketmo-$$"
weston_pid=""
cleanup() {
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

if ! command -v weston >/dev/null 2>&1; then
  echo "under_weston: weston is not installed (scripts/install-deps installs it)" >&2
  exit 77
fi
env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" \
  weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 \
         --socket="$socket" --no-config --debug --log="$runtime/weston.log" >/dev/null 2>&1 &
weston_pid=$!

ready=""
for _ in $(seq 1 100); do
  if ! kill -0 "$weston_pid" 2>/dev/null; then break; fi
  if [ -S "$runtime/$socket" ] && grep -q "launching '.*weston-desktop-shell'" "$runtime/weston.log" 2>/dev/null; then
    ready=1
    break
  fi
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "under_weston: weston could not start:" >&2
  cat "$runtime/weston.log" >&2 2>/dev/null
  exit 77
fi

env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@"
status=$?
if ! kill -0 "$weston_pid" 2>/dev/null; then
  echo "under_weston: weston ended during the run:" >&2
  cat "$runtime/weston.log" >&2
  [ "$status" -eq 0 ] && status=1
fi
exit "$status"
