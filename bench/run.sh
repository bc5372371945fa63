#!/usr/bin/env bash
# Runs every benchmark program: native ones (build/native/bench/**/bench_* and the
# player's swf_fidelity and swf_speed) directly, Windows ones
# (build/win64/bench/**/bench_*.exe) under the Wine bench. Each prints its own figures.
#   bench/run.sh ROOT
set -uo pipefail
ROOT=${1:-$(cd "$(dirname "$0")/.." && pwd)}
status=0
while IFS= read -r program; do
  echo "== ${program#$ROOT/}"
  "$program" || status=1
done < <(find "$ROOT/build/native/bench" -type f \( -name 'bench_*' -o -name 'swf_*' \) -perm -u+x 2>/dev/null | sort)

windows=$(find "$ROOT/build/win64/bench" -type f -name 'bench_*.exe' 2>/dev/null | sort)
if [ -n "$windows" ]; then
  # One bench session for all of them: the prefix and display are made once, on a screen of
  # the size the playback figures are given for.
  BENCH_SCREEN=${BENCH_SCREEN:-1920x1080x24} "$ROOT/tests/winebench.sh" "$ROOT/build/win64" bash -c '
    status=0
    for program in "$@"; do echo "== $program"; wine "$program" || status=1; done
    exit $status' _ $windows || status=1
  # The saver's CPU and its pictures a second at 4K too, where the goals are strictest.
  at4k=$(printf '%s\n' $windows | grep -E '/bench_(cpu|smooth)\.exe$')
  if [ -n "$at4k" ]; then
    BENCH_SCREEN=3840x2160x24 "$ROOT/tests/winebench.sh" "$ROOT/build/win64" bash -c '
      status=0
      for program in "$@"; do echo "== $program (3840x2160)"; wine "$program" || status=1; done
      exit $status' _ $at4k || status=1
  fi
fi
exit $status
