#!/usr/bin/env bash
# Runs a test program as root of a user namespace that maps the user's subordinate ids (uidmap,
# /etc/subuid), so that tests needing root (other owners, other users' ids, a mount of their
# own) run for a desktop user too. Root runs them directly, so there this is skipped.
# Usage: in-user-namespace.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
if [ "$(id -u)" = 0 ]; then
  echo "SKIP: root runs these tests directly"
  exit 77
fi
# Where no namespace can be made (a chroot, a container, a policy against them), unshare of
# util-linux 2.41 leaves its id-mapping helper waiting: so the probe writes nowhere that the test
# reads, has a few seconds, and whatever it started goes with it (timeout leads a process group).
errors=$(mktemp)
timeout --kill-after=1 10 unshare --map-auto --map-root-user true </dev/null >/dev/null 2>"$errors" &
probe=$!
made=0
wait "$probe" && made=1
kill -KILL -- "-$probe" 2>/dev/null || true
why=$(head -n 1 "$errors")
rm -f "$errors"
if [ "$made" != 1 ]; then
  echo "SKIP: no user namespace with subordinate ids for $(id -un) here (uidmap, /etc/subuid)${why:+: $why}"
  exit 77
fi
exec unshare --map-auto --map-root-user "$@"
