#!/bin/sh
# The built program as a user meets it in a Wayland session: started with a
# mesh file on its command line as a client of weston, it shows the mesh (seen
# in the compositor's own screenshot) and Alt+F, X quits it with exit status 0.
# The keys come from a keyboard: weston runs in a window of a virtual X
# display, whose keyboard xdotool presses; the program itself sees no X
# display, only the compositor.
# Exits 77 (skipped) only when weston cannot start on this machine.
# Usage: wayland_end_to_end_test.sh KETMO_BINARY MESH_FILE
set -eu
ketmo="$1"
mesh="$2"

if [ -z "${KETMO_E2E_DISPLAY:-}" ]; then
  KETMO_E2E_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1100x850x24" "$0" "$@"
fi

work="$(mktemp -d)"
runtime="$work/runtime"
mkdir -m 700 "$runtime"
socket="wayland-ketmo-$$"
weston_pid=""
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/shot.png" ] && cp "$work/shot.png" "${TMPDIR:-/tmp}/ketmo-wayland-failure.png" &&
    echo "screenshot: ${TMPDIR:-/tmp}/ketmo-wayland-failure.png" >&2
  exit 1
}

command -v weston >/dev/null 2>&1 || { echo "weston is not installed (scripts/install-deps installs it)" >&2; exit 77; }
XDG_RUNTIME_DIR="$runtime" weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 \
  --socket="$socket" --no-config --debug --log="$runtime/weston.log" >/dev/null 2>&1 &
weston_pid=$!
ready=""
for _ in $(seq 1 100); do
  kill -0 "$weston_pid" 2>/dev/null || break
  if [ -S "$runtime/$socket" ] && grep -q "launching '.*weston-desktop-shell'" "$runtime/weston.log" 2>/dev/null; then
    ready=1; break
  fi
  sleep 0.1
done
if [ -z "$ready" ]; then
  echo "weston could not start:" >&2
  cat "$runtime/weston.log" >&2 2>/dev/null || true
  exit 77
fi

# The compositor's output as a PNG in $work/shot.png.
screenshot() {
  rm -f "$work"/wayland-screenshot-*.png
  (cd "$work" && XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" weston-screenshooter) || return 1
  mv "$work"/wayland-screenshot-*.png "$work/shot.png"
}
# How many pixels of the output show lit faces in the default blue.
face_pixels() {
  screenshot || { echo 0; return; }
  convert "$work/shot.png" -fx "r<0.31 && g<0.31 && b>0.39" -format "%[fx:int(mean*w*h+0.5)]" info:
}

env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
  "$ketmo" "$mesh" > "$work/out.txt" 2>&1 &
pid=$!

shown=""
for _ in $(seq 1 60); do
  kill -0 "$pid" 2>/dev/null || fail "the program ended at start: $(cat "$work/out.txt")"
  if [ "$(face_pixels)" -gt 2000 ]; then shown=1; break; fi
  sleep 0.5
done
[ -n "$shown" ] || fail "the compositor never showed the mesh"
[ -n "${KETMO_SHOT_DIR:-}" ] && mkdir -p "$KETMO_SHOT_DIR" && cp "$work/shot.png" "$KETMO_SHOT_DIR/end-to-end-shown.png"

# The pointer rests on the compositor's window, so that the X display hands it
# the keys; weston gives the keyboard to the program's window, the newest.
compositor="$(xdotool search --class '^Weston Compositor$' | head -n 1)"
[ -n "$compositor" ] || fail "no window of the compositor on the X display"
eval "$(xdotool getwindowgeometry --shell "$compositor")"
xdotool mousemove $((X + 5)) $((Y + HEIGHT - 5))
sleep 0.5
# A slow build (the sanitizers) may open the menu after the X has gone by:
# then the menu is closed and the keys are given again, a few times.
for _ in 1 2 3 4 5; do
  xdotool key alt+f
  sleep 1
  xdotool key x
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null || break
  xdotool key Escape
  sleep 0.3
  xdotool key Escape
  sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then
  screenshot || true
  fail "the program did not quit after Alt+F, X"
fi
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/out.txt")"
echo "wayland end-to-end: the mesh shown by the compositor, Alt+F, X quit with status 0"
