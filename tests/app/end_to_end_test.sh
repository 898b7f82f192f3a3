#!/bin/sh
# The program as a user meets it: started with a mesh file named twice on its
# command line on a display of its own, it shows the mesh in the second work
# area and again after a switch to the first (Alt+W, 1); in flip mode a click on the
# mesh flips what lies under it (the questions answered Yes); the wireframe
# button changes the picture; Save image writes a PNG through the file
# dialog; Copy offers the picture as PNG to another program (xclip); Alt+F, X
# quits with exit status 0.
# The copied picture equals the saved one pixel for pixel.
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

# The second time under a name that is not UTF-8 (Shift-JIS), as files from
# other systems are named: the program must read that file, not another.
cp "$mesh" "$work/$(printf 'sjis_\203V')_$(basename "$mesh")"
"$ketmo" "$mesh" "$work/$(printf 'sjis_\203V')_$(basename "$mesh")" > "$work/out.txt" 2>&1 &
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
# Whether the mesh shows there within TRIES looks 0.2 s apart.
face_shows() {
  for _ in $(seq 1 "$1"); do
    if is_face "$(pixel $mx $my)"; then return 0; fi
    sleep 0.2
  done
  return 1
}
face_shows 100 || fail "the mesh is not drawn in the middle: $(pixel $mx $my)"
# The view's lower left corner, above the status bar, shows the background.
is_white "$(pixel $((X + 10)) $((Y + HEIGHT - 40)))" || fail "the background is not white"

# The first work area, brought to the front from the window menu, shows its mesh too.
xdotool windowfocus --sync "$window" key alt+w
sleep 0.5
xdotool key 1
face_shows 50 || fail "the first work area does not show its mesh after the switch: $(pixel $mx $my)"

# Toolbar buttons, where the toolbar puts them at the top left of the window
# (measured once from a screenshot; a miss fails below, since nothing would
# change).
button() {
  case "$1" in
    save-image) echo $((X + 107)) ;;
    copy) echo $((X + 131)) ;;
    wireframe) echo $((X + 327)) ;;
    flip) echo $((X + 360)) ;;
  esac
}
by=$((Y + 38))
click() { xdotool mousemove "$1" "$2" click 1; }

# Flip mode, then a click on the middle of the mesh: the elements under it
# (front and back) are asked about one after another; Enter answers Yes.
before="$(pixel $mx $my)"
click "$(button flip)" "$by"
click "$mx" "$my"
# The picture changes after the first Yes, while the next question may still
# be on its way: done once it has changed and no question came for a second.
quiet=0
for _ in $(seq 1 60); do
  question="$(xdotool search --onlyvisible --name '^Ketmo ver.1.09$' 2>/dev/null | head -n 1 || true)"
  if [ -n "$question" ]; then
    xdotool windowfocus --sync "$question" key Return
    quiet=0
  elif [ "$(pixel $mx $my)" != "$before" ]; then
    quiet=$((quiet + 1))
    [ "$quiet" -ge 5 ] && break
  fi
  sleep 0.2
done
[ "$(pixel $mx $my)" != "$before" ] || fail "the click in flip mode changed nothing: $before"
click "$(button flip)" "$by"

click "$(button wireframe)" "$by"
changed=""
for _ in $(seq 1 50); do
  if ! is_face "$(pixel $mx $my)"; then changed=1; break; fi
  sleep 0.2
done
[ -n "$changed" ] || fail "the picture did not change after the wireframe button"

# Save image: the dialog proposes a name; a path typed over it is written.
click "$(button save-image)" "$by"
sleep 1.5
xdotool key ctrl+a
xdotool type --delay 5 "$work/saved.png"
xdotool key Return
for _ in $(seq 1 50); do
  [ -s "$work/saved.png" ] && break
  sleep 0.2
done
[ "$(head -c 8 "$work/saved.png" 2>/dev/null | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] ||
  fail "Save image wrote no PNG"

# Copy, read back by another program as PNG.
click "$(button copy)" "$by"
copied=""
for _ in $(seq 1 30); do
  if xclip -selection clipboard -t image/png -o > "$work/copied.png" 2>/dev/null && [ -s "$work/copied.png" ]; then
    copied=1; break
  fi
  sleep 0.2
done
[ -n "$copied" ] || fail "nothing could be pasted as PNG after Copy"
[ "$(head -c 8 "$work/copied.png" | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] || fail "the pasted picture is not a PNG"
saved_size="$(identify -format '%wx%h' "$work/saved.png")"
copied_size="$(identify -format '%wx%h' "$work/copied.png")"
[ "$saved_size" = "$copied_size" ] || fail "saved $saved_size and copied $copied_size pictures differ in size"
# The same view, the same picture: a copy turned upside down would differ.
differing="$(compare -metric AE "$work/saved.png" "$work/copied.png" null: 2>&1 || true)"
[ "$differing" = "0" ] || fail "the copied picture differs from the saved one in $differing pixels"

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
echo "end-to-end: drawn in both work areas, flipped, mode changed, saved, copied ($saved_size), quit with status 0"
