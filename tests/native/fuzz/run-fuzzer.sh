#!/bin/sh
# Runs one libFuzzer target on its corpus CORPUS_ROOT/KIND for FUZZ_SECONDS (60), each input
# with a time limit of 5 s and the process with a memory limit of 2 GB, and prints how many
# inputs it ran per second. Inputs that crash, leak, pass the memory limit or pass the time
# limit land in FUZZ_ARTIFACTS (the current folder when unset) as NAME-crash-..., NAME-oom-...,
# NAME-timeout-.... A crash, leak or memory overrun fails the run. An input over the time limit
# ends the run without failing it, unless FUZZ_FORK is 1: then libFuzzer's fork mode keeps
# such inputs, counts them and fuzzes on, at the cost of restarting its worker now and then.
#   run-fuzzer.sh TARGET CORPUS_ROOT KIND
set -eu
target=$1 root=${FUZZ_CORPUS_ROOT:-$2} kind=$3
seconds=${FUZZ_SECONDS:-60}
name=$(basename "$target")
artifacts=${FUZZ_ARTIFACTS:-.}
mkdir -p "$root/$kind" "$artifacts"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if [ "${FUZZ_FORK:-0}" = 1 ]; then mode="-fork=1 -ignore_timeouts=1"; else mode="-timeout_exitcode=0"; fi
# The player's own thread reserves 64 MB of stack for the deepest recursion a movie may ask for;
# the sanitizers' frames are several times larger, so the fuzzer's thread gets 256 MB.
ulimit -s 262144 2>/dev/null || true
status=0
start=$(date +%s)
# shellcheck disable=SC2086 # mode is two options
"$target" $mode -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=16384 \
  -print_final_stats=1 -artifact_prefix="$artifacts/$name-" "$root/$kind" >"$log" 2>&1 || status=$?
# Inputs run: the final statistics, or else the last progress line ("#RUNS ...").
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
[ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9][0-9]*\)[^0-9].*/\1/p' "$log" | tail -n1)
slow=$(grep -c 'Test unit written to .*-timeout-' "$log" || true)
elapsed=$(( $(date +%s) - start ))
[ "$elapsed" -gt 0 ] || elapsed=1
[ "$status" -ne 0 ] && tail -n 60 "$log"
echo "$name: ${runs:-0} inputs in ${elapsed} s, $(( ${runs:-0} / elapsed )) inputs/s, $slow over the time limit" \
  "(kept in $artifacts), corpus $(ls "$root/$kind" | wc -l) files"
exit "$status"
