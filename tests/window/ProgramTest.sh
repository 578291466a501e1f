#!/usr/bin/env bash
# Starts the real program with nothing loaded, finds its window from outside, checks where it
# opened, closes it the way a desktop would, and checks that it ends at once with exit code 0.
# Usage: ProgramTest.sh PROGRAM SEND-DELETE-WINDOW
set -euo pipefail
program=$1
send_delete=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

run_case() {
  local name=$1 how=$2 pid window geometry rc=0
  "$program" &
  pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1) ||
    fail "$name: no window captioned Form1 appeared"
  geometry=$(xdotool getwindowgeometry "$window")
  grep -q 'Position: 227,134 ' <<<"$geometry" || fail "$name: not opened at 227,134: $geometry"
  grep -q 'Geometry: 686x355$' <<<"$geometry" || fail "$name: client area not 686x355: $geometry"
  case $how in
  delete) "$send_delete" "$window" ;;
  # Only the press: the window is gone before a release could reach it.
  key) xdotool keydown --window "$window" alt+F4 ;;
  esac
  # The upper bound only keeps a hung program from hanging the test.
  timeout 30 tail --pid="$pid" -f /dev/null || fail "$name: still running after the close"
  wait "$pid" || rc=$?
  [ "$rc" -eq 0 ] || fail "$name: exit code $rc"
  echo "PASS: $name"
}

run_case "closed by the window manager's close message" delete
run_case "closed with Alt+F4" key
