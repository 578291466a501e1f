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
if ! unshare --map-auto --map-root-user true 2>/dev/null; then
  echo "SKIP: no user namespace with subordinate ids for $(id -un) here (uidmap, /etc/subuid)"
  exit 77
fi
exec unshare --map-auto --map-root-user "$@"
