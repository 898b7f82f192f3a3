# shellcheck shell=sh
# Sourced by the tests that run Ketmo inside bwrap. In a container or chroot the
# kernel may refuse the namespaces a sandbox needs ("No permissions to create
# new namespace"), or refuse to mount a fresh /proc in one: that says nothing
# about Ketmo, so such a test is skipped (status 77) and says why.

# Exits 77 unless bwrap starts a trivial sandbox with the given options (those
# the test's own sandbox uses) and --unshare-all, as the test's does.
skip_unless_bwrap_starts() {
  if ! command -v bwrap >/dev/null 2>&1; then
    echo "SKIP: bwrap is not installed (scripts/install-deps installs it)" >&2
    exit 77
  fi
  if ! refusal="$(bwrap --ro-bind / / "$@" --unshare-all --die-with-parent true 2>&1)"; then
    echo "SKIP: bwrap cannot start a sandbox here: $refusal" >&2
    exit 77
  fi
}
