#!/usr/bin/env bash
# Runs a test program under Wine; ctest starts every Windows test through it.
# On a busy machine Wine has been seen to end a program at once, with a failure status and
# no output at all, before any of its code ran. A run that fails before the test framework
# printed its banner is therefore started once more, and says so; a program whose tests
# began is never run again, so a test's own failure always stands.
set -u
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  wine "$@" >"$out" 2>"$err"
  status=$?
  cat "$out"
  cat "$err" >&2
  if [ "$status" -eq 0 ] || [ "$attempt" -eq 2 ] || grep -q '^\[==========\]' "$out"; then
    exit "$status"
  fi
  echo "winerun: the program ended with status $status before its tests began; starting it once more" >&2
done
