#!/bin/sh
# The built `ketmo` launcher where there is no /proc (some sandboxes and
# chroots): run in bwrap without one, it finds the program beside it from
# argv[0] (a path as given, a link to it, a bare name in PATH) and answers
# --version as it does with /proc.
# Exits 77 (skipped) only when bwrap cannot start a sandbox on this machine.
# Usage: launcher_without_proc_test.sh LAUNCHER
set -u
launcher="$(realpath "$1")"
folder="$(dirname "$launcher")"
name="$(basename "$launcher")"
# shellcheck source=tests/support/bwrap_sandbox.sh
. "$(dirname "$0")/../support/bwrap_sandbox.sh"
skip_unless_bwrap_starts --dev /dev --tmpfs /tmp

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs COMMAND in a sandbox of the system's /usr, the launcher's folder and a
# link /tmp/bin/ketmo to the launcher, with PATH and the current FOLDER given.
# Usage: in_sandbox PATH FOLDER COMMAND...
in_sandbox() {
  path="$1"; cwd="$2"; shift 2
  bwrap --ro-bind /usr /usr --symlink usr/lib /lib --symlink usr/lib64 /lib64 --symlink usr/bin /bin \
    --ro-bind /etc/ld.so.cache /etc/ld.so.cache --dev /dev --tmpfs /tmp \
    --ro-bind "$folder" "$folder" --dir /tmp/bin --symlink "$launcher" /tmp/bin/ketmo \
    --unshare-all --die-with-parent --clearenv --setenv PATH "$path" --chdir "$cwd" "$@"
}

in_sandbox /usr/bin / sh -c '! [ -e /proc/self/exe ]' || fail "the sandbox has /proc/self/exe"
expected="$("$launcher" --version 2>&1)" || fail "ketmo --version fails with /proc: $expected"

# PATH, current folder, the command as started (argv[0]).
while IFS='|' read -r path cwd command; do
  answer="$(in_sandbox "$path" "$cwd" "$command" --version 2>&1)" ||
    fail "'$command' (PATH=$path, in $cwd) fails without /proc: $answer"
  [ "$answer" = "$expected" ] || fail "'$command' (PATH=$path, in $cwd) answers '$answer', not '$expected'"
done <<CASES
/usr/bin|/|$launcher
/usr/bin|$folder|./$name
/usr/bin:$folder|/|$name
/tmp/bin:/usr/bin|/|ketmo
CASES
echo "without /proc the launcher finds its program from argv[0], through a link and through PATH"
