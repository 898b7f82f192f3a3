#!/bin/sh
# The thumbnailer as GNOME's file manager runs it: the build installed into a
# folder, the Exec line of its installed thumbnailer entry run inside bwrap
# with only /usr (the system's, with the installed program), /etc/ld.so.cache,
# /proc and a minimal /dev, no HOME, no display, no GPU device, the input at
# /tmp/gnome-desktop-file-to-thumbnail.stl. The PNG must be SIZE x SIZE with
# an alpha channel and the mesh covering a sensible share of it; a file that
# cannot be read must give a non-zero status and no PNG. A successful run
# prints nothing and leaves nothing but the PNG (the temporary folder is the
# output's). (A sanitizer build's
# ASAN_OPTIONS are passed in: the sandbox has no other environment.)
# Exits 77 (skipped) only when bwrap cannot start a sandbox on this machine.
# Usage: thumbnail_sandbox_test.sh BUILD_DIR MESH_FILE
set -eu
build="$1"
mesh="$2"
# shellcheck source=tests/support/bwrap_sandbox.sh
. "$(dirname "$0")/../support/bwrap_sandbox.sh"
skip_unless_bwrap_starts --proc /proc --dev /dev --tmpfs /tmp
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr > "$work/install.log" 2>&1 ||
  fail "cmake --install: $(tail -3 "$work/install.log")"
entry="$work/root/usr/share/thumbnailers/ketmo.thumbnailer"
[ -f "$entry" ] || fail "no thumbnailer entry installed"
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
[ -n "$exec_line" ] || fail "the thumbnailer entry has no Exec line"

# Runs the Exec line for INPUT, writing /tmp/out/thumb.png of SIZE pixels.
thumbnail() {
  input="$1"; size="$2"
  command="$(printf '%s' "$exec_line" | sed -e "s|%i|/tmp/gnome-desktop-file-to-thumbnail.stl|" \
    -e "s|%o|/tmp/out/thumb.png|" -e "s|%s|$size|")"
  mkdir -p "$work/out"
  rm -f "$work/out/thumb.png"
  set -- --ro-bind /usr/lib /usr/lib --ro-bind /usr/share /usr/share \
    --ro-bind "$work/root/usr/bin" /usr/bin --ro-bind "$work/root/usr/libexec" /usr/libexec
  [ -d /usr/lib64 ] && set -- "$@" --ro-bind /usr/lib64 /usr/lib64
  # shellcheck disable=SC2086
  bwrap "$@" --symlink usr/lib /lib --symlink usr/lib64 /lib64 --symlink usr/bin /bin \
    --ro-bind /etc/ld.so.cache /etc/ld.so.cache --proc /proc --dev /dev --tmpfs /tmp \
    --bind "$work/out" /tmp/out --ro-bind "$input" /tmp/gnome-desktop-file-to-thumbnail.stl \
    --unshare-all --die-with-parent --clearenv --setenv PATH /usr/bin --setenv TMPDIR /tmp/out \
    ${ASAN_OPTIONS:+--setenv ASAN_OPTIONS "$ASAN_OPTIONS"} \
    $command > "$work/run.log" 2>&1
}

thumbnail "$mesh" 256 || fail "the thumbnailer failed: $(cat "$work/run.log")"
png="$work/out/thumb.png"
[ -s "$png" ] || fail "no PNG written"
# Nothing said and nothing left beside the picture, not even in the temporary
# folder, which is the one the file manager takes the picture from.
[ ! -s "$work/run.log" ] || fail "the thumbnailer printed: $(head -5 "$work/run.log")"
[ "$(ls -A "$work/out")" = "thumb.png" ] || fail "left beside the thumbnail: $(ls -A "$work/out" | tr '\n' ' ')"
[ "$(identify -format '%m %wx%h' "$png")" = "PNG 256x256" ] || fail "not a 256 x 256 PNG: $(identify "$png")"
[ "$(identify -format '%[channels]' "$png")" = "srgba" ] || fail "no alpha channel: $(identify -format '%[channels]' "$png")"
# The share of pixels the mesh covers (alpha above zero), in percent.
covered="$(convert "$png" -alpha extract -threshold 0 -format '%[fx:int(100*mean)]' info:)"
[ "$covered" -ge 15 ] && [ "$covered" -le 90 ] || fail "the mesh covers $covered% of the thumbnail"
# The corners are transparent.
corner="$(convert "$png" -alpha extract -format '%[fx:int(255*p{0,0})]' info:)"
[ "$corner" -eq 0 ] || fail "the corner is not transparent: alpha $corner"

# A file that is no mesh: a failure, and no picture.
printf 'solid x\nfacet normal 0 0 1\n' > "$work/broken.stl"
if thumbnail "$work/broken.stl" 128; then fail "a broken file gave status 0"; fi
[ ! -e "$work/out/thumb.png" ] || fail "a broken file left a PNG"
echo "thumbnail in the sandbox: 256 x 256 PNG with alpha, $covered% covered; a broken file wrote nothing"
