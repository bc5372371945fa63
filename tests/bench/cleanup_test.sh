#!/usr/bin/env bash
# The Wine bench leaves no Xvfb and no wineserver behind, whether its command passes, fails
# or is interrupted, and it passes the command's exit status on.
#   cleanup_test.sh SCRATCH_DIR
set -u
BENCH="$(cd "$(dirname "$0")/.." && pwd)/winebench.sh"
SCRATCH=$1
mkdir -p "$SCRATCH"
failures=0

check_gone() { # case name
  local pids
  read -r -a pids <"$SCRATCH/pids" || { echo "FAIL $1: the bench wrote no pids"; failures=$((failures + 1)); return; }
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "FAIL $1: process $pid ($(ps -o comm= -p "$pid")) is still running"
      failures=$((failures + 1))
    fi
  done
}

expect_status() { # case name, expected, actual
  if [ "$2" != "$3" ]; then echo "FAIL $1: exit status $3, expected $2"; failures=$((failures + 1)); fi
}

export BENCH_PIDFILE="$SCRATCH/pids"

rm -f "$SCRATCH/pids"
"$BENCH" "$SCRATCH" wine cmd.exe /c exit 0 >/dev/null 2>&1
expect_status pass 0 $?
check_gone pass

rm -f "$SCRATCH/pids"
"$BENCH" "$SCRATCH" wine cmd.exe /c exit 3 >/dev/null 2>&1
expect_status fail 3 $?
check_gone fail

rm -f "$SCRATCH/pids"
# A background job of a script ignores SIGINT, so the interrupt here is SIGTERM.
"$BENCH" "$SCRATCH" sleep 120 >/dev/null 2>&1 &
bench=$!
for _ in $(seq 300); do [ -s "$SCRATCH/pids" ] && break; sleep 0.1; done
sleep 1
kill -TERM "$bench"
wait "$bench"
expect_status interrupt 143 $?
check_gone interrupt

[ "$failures" -eq 0 ]
