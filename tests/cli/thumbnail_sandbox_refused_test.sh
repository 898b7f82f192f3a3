#!/bin/sh
# The sandbox test on a machine whose kernel refuses sandboxes, and on one
# where the sandbox starts but the thumbnailer in it fails: a bwrap first in
# PATH plays each part. Refused, the test is skipped (status 77) and says why;
# a failure inside a sandbox that starts is still a failure (status 1).
# Usage: thumbnail_sandbox_refused_test.sh SANDBOX_TEST BUILD_DIR MESH_FILE
set -u
sandbox_test="$1"
build="$2"
mesh="$3"
stubs="$(mktemp -d)"
trap 'rm -rf "$stubs"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# bwrap as it fails where unprivileged user namespaces are switched off.
mkdir "$stubs/refused"
cat > "$stubs/refused/bwrap" <<'STUB'
#!/bin/sh
echo "bwrap: No permissions to create new namespace, likely because the kernel does not allow non-privileged user namespaces." >&2
exit 1
STUB
# bwrap that starts a sandbox (the trivial run ending in `true` succeeds) in
# which the thumbnailer then fails.
mkdir "$stubs/failing"
cat > "$stubs/failing/bwrap" <<'STUB'
#!/bin/sh
for last; do :; done
[ "$last" = true ] && exit 0
echo "ketmo: cannot read the mesh" >&2
exit 1
STUB
chmod +x "$stubs/refused/bwrap" "$stubs/failing/bwrap"

PATH="$stubs/refused:$PATH" "$sandbox_test" "$build" "$mesh" > "$stubs/refused.log" 2>&1
status=$?
[ "$status" -eq 77 ] || fail "refused sandboxes: status $status, not 77: $(cat "$stubs/refused.log")"
grep -q "No permissions to create new namespace" "$stubs/refused.log" ||
  fail "the skip does not say why: $(cat "$stubs/refused.log")"

PATH="$stubs/failing:$PATH" "$sandbox_test" "$build" "$mesh" > "$stubs/failing.log" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "a thumbnailer failing in the sandbox: status $status, not 1: $(cat "$stubs/failing.log")"
grep -q "the thumbnailer failed: ketmo: cannot read the mesh" "$stubs/failing.log" ||
  fail "the failure is not the thumbnailer's: $(cat "$stubs/failing.log")"
echo "refused sandboxes skip the test; a thumbnailer failing in a sandbox fails it"
