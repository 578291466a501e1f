#!/usr/bin/env bash
# The probe of in-user-namespace.sh where no user namespace can be made and unshare leaves a
# helper behind, as util-linux 2.41's does in a chroot: the script must skip, saying why, and
# nothing the probe started may outlive it. Root runs the script as nobody, which it probes for.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# A copy, which nobody can read wherever the tree lies.
script=$work/in-user-namespace.sh
install -m 755 "$(dirname "$0")/in-user-namespace.sh" "$script"
mkdir "$work/bin"
cat >"$work/bin/unshare" <<'FAKE'
#!/bin/sh
# A helper that would map the ids waits on with the probe's output, and unshare fails.
sleep 300 &
echo $! >"$HELPER_PID"
echo "unshare: unshare failed: Operation not permitted" >&2
exit 1
FAKE
chmod 755 "$work/bin/unshare"
touch "$work/helper" "$work/out"
chmod 666 "$work/helper" "$work/out"
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
code=0
env PATH="$work/bin:$PATH" HELPER_PID="$work/helper" "${as_user[@]}" bash "$script" /bin/true \
  >"$work/out" 2>&1 || code=$?
cat "$work/out"
helper=$(cat "$work/helper")
[ -n "$helper" ] || { echo "FAIL: the probe never ran unshare"; exit 1; }
# The helper lives while its pid is a running "sleep 300"; each look reads /proc once, since a
# zombie can be reaped between two reads.
alive() {
  local stat command
  stat=$(cat "/proc/$helper/stat" 2>/dev/null) || return 1
  command=$(tr '\0' ' ' <"/proc/$helper/cmdline" 2>/dev/null) || return 1
  [[ ${stat##*) } != Z* && $command == "sleep 300 " ]]
}
looks=100
while alive; do
  looks=$((looks - 1))
  if [ "$looks" = 0 ]; then
    kill "$helper" 2>/dev/null || true
    echo "FAIL: the probe's helper $helper outlived the script"
    exit 1
  fi
  sleep 0.1
done
[ "$code" = 77 ] || { echo "FAIL: exit code $code, not 77 (skipped)"; exit 1; }
grep -q '^SKIP: .*Operation not permitted$' "$work/out" || { echo "FAIL: no SKIP line with the reason"; exit 1; }
echo "PASS: skipped, and the probe's helper went with it"
