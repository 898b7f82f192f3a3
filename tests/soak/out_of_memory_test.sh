#!/bin/sh
# The program under an address-space limit. Started with a small mesh and a
# large one on its command line (one work area each, read in that order), it
# shows the small one; the large one does not fit under the limit, so it says
# "ﾒﾓﾘｰ不足です" and that the file could not be read, and goes on: the first
# work area still shows its mesh, and the program quits normally when asked.
# The limit is the address space the program takes with the small mesh alone
# plus KETMO_OOM_MARGIN_MB (default 150), less than the large mesh needs.
# Usage: out_of_memory_test.sh KETMO WRITE_TORUS_STL SMALL_MESH [FACETS]
set -eu
ketmo="$1"
writer="$2"
small="$3"
facets="${4:-5000000}"
margin_mb="${KETMO_OOM_MARGIN_MB:-150}"

if [ -z "${KETMO_OOM_DISPLAY:-}" ]; then
  # A private display, so that no other window covers ours.
  KETMO_OOM_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

work="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/shot.png" ] && cp "$work/shot.png" "${TMPDIR:-/tmp}/ketmo-oom-failure.png" && echo "screenshot: ${TMPDIR:-/tmp}/ketmo-oom-failure.png" >&2
  echo "--- program output:" >&2
  cat "$work/out.txt" >&2 2>/dev/null || true
  exit 1
}

# Waits up to $2 tenths of a second for the text $1 in the program's output.
wait_for_output() {
  for _ in $(seq 1 "$2"); do
    grep -q "$1" "$work/out.txt" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

"$writer" "$facets" "$work/big.stl"
cp "$small" "$work/small.stl"

# The address space with the small mesh on show.
KETMO_REPORT_FIRST_PAINT=1 "$ketmo" "$work/small.stl" > "$work/out.txt" 2>&1 &
pid=$!
wait_for_output "first" 300 || fail "the small mesh was not drawn"
sleep 1
peak_kb="$(awk '/^VmPeak:/ { print $2 }' "/proc/$pid/status")"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
limit=$(( (peak_kb + margin_mb * 1024) * 1024 ))
echo "address space with the small mesh: $peak_kb kB; limit $limit bytes"

KETMO_LOG_MESSAGES=1 prlimit --as="$limit" -- "$ketmo" "$work/small.stl" "$work/big.stl" > "$work/out.txt" 2>&1 &
pid=$!
# Each box is answered with Enter as it comes up.
answer_box() {
  for _ in $(seq 1 100); do
    box="$(xdotool search --onlyvisible --name '^Ketmo ver.1.09$' 2>/dev/null | head -n 1 || true)"
    if [ -n "$box" ]; then
      xdotool windowfocus --sync "$box" key Return
      return 0
    fi
    sleep 0.2
  done
  return 1
}
wait_for_output "ketmo: message: ﾒﾓﾘｰ不足です" 1200 || fail "no out-of-memory message"
answer_box || fail "the out-of-memory box did not show"
wait_for_output "ketmo: message: ﾌｧｲﾙを読み込むことが出来ませんでした" 300 || fail "no load-failure message"
answer_box || fail "the load-failure box did not show"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended"

# The second work area is empty; the first still shows the small mesh.
window="$(xdotool search --onlyvisible --name '^Ketmo' 2>/dev/null | head -n 1)"
xdotool windowfocus --sync "$window" key ctrl+Tab
title=""
for _ in $(seq 1 50); do
  title="$(xdotool getwindowname "$window")"
  [ "$title" = "Ketmo - [small.stl]" ] && break
  sleep 0.1
done
[ "$title" = "Ketmo - [small.stl]" ] || fail "the first work area is not shown: \"$title\""
eval "$(xdotool getwindowgeometry --shell "$window")"
drawn=""
for _ in $(seq 1 50); do
  import -window root "$work/shot.png"
  colour="$(convert "$work/shot.png" -format "%[fx:int(255*p{$((X + WIDTH / 2)),$((Y + HEIGHT / 2))}.b)] %[fx:int(255*p{$((X + WIDTH / 2)),$((Y + HEIGHT / 2))}.r)]" info:)"
  set -- $colour
  if [ "$1" -gt 100 ] && [ "$2" -lt 80 ]; then drawn=1; break; fi
  sleep 0.2
done
[ -n "$drawn" ] || fail "the first work area's mesh is not drawn (blue, red: $colour)"

xdotool windowfocus --sync "$window" key alt+f
sleep 0.5
xdotool key x
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not quit"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "out of memory: a torus of about $facets facets refused under $limit bytes with \"ﾒﾓﾘｰ不足です\"; the first work area kept its mesh; quit with status 0"
