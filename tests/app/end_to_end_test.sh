#!/bin/sh
# The program as a user meets it: started with a mesh file on its command
# line on a display of its own, it shows the mesh; a click on the wireframe
# button changes the picture; Alt+F, X quits it with exit status 0.
# Usage: end_to_end_test.sh KETMO_BINARY MESH_FILE
set -eu
ketmo="$1"
mesh="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if [ -z "${KETMO_E2E_DISPLAY:-}" ]; then
  # A private display, so that no other test's window covers ours.
  KETMO_E2E_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/shot.png" ] && cp "$work/shot.png" "${TMPDIR:-/tmp}/ketmo-e2e-failure.png" && echo "screenshot: ${TMPDIR:-/tmp}/ketmo-e2e-failure.png" >&2
  exit 1
}

# The colour of the pixel at x y of the screen as "r g b".
pixel() {
  import -window root "$work/shot.png"
  convert "$work/shot.png" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:
}

# Lit faces in the default blue: little red and green, much blue.
is_face() { set -- $1; [ "$1" -lt 80 ] && [ "$2" -lt 80 ] && [ "$3" -gt 100 ]; }
is_white() { [ "$1" = "255 255 255" ]; }

"$ketmo" "$mesh" > "$work/out.txt" 2>&1 &
pid=$!

window=""
for _ in $(seq 1 100); do
  window="$(xdotool search --onlyvisible --name '^Ketmo' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$window")"

# The middle of the window is the middle of the view, where the mesh is.
mx=$((X + WIDTH / 2)); my=$((Y + HEIGHT / 2))
drawn=""
for _ in $(seq 1 100); do
  if is_face "$(pixel $mx $my)"; then drawn=1; break; fi
  sleep 0.2
done
[ -n "$drawn" ] || fail "the mesh is not drawn in the middle: $(pixel $mx $my)"
# The view's lower left corner, above the status bar, shows the background.
is_white "$(pixel $((X + 10)) $((Y + HEIGHT - 40)))" || fail "the background is not white"

# The wireframe button: the last of the five display-mode buttons, where
# the toolbar puts it at the top left of the window (measured once from a
# screenshot; a miss fails below, since the picture would not change).
bx=$((X + 327)); by=$((Y + 38))
xdotool mousemove "$bx" "$by" click 1
changed=""
for _ in $(seq 1 50); do
  if ! is_face "$(pixel $mx $my)"; then changed=1; break; fi
  sleep 0.2
done
[ -n "$changed" ] || fail "the picture did not change after the wireframe button"

xdotool windowfocus --sync "$window" key alt+f
sleep 0.5
xdotool key x
status=0
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  fail "the program did not quit"
fi
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/out.txt")"
echo "end-to-end: drawn, mode changed, quit with status 0"
