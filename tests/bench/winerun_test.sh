#!/usr/bin/env bash
# The test launcher starts a program again only when Wine ended it before its tests began;
# a test's own failure, and a second failed start, keep their status. A stand-in `wine`
# plays each case from a script of exit statuses and outputs, one line per start.
#   winerun_test.sh SCRATCH_DIR
set -u
LAUNCHER="$(cd "$(dirname "$0")/.." && pwd)/winerun.sh"
SCRATCH=$1
mkdir -p "$SCRATCH/bin"
failures=0

cat >"$SCRATCH/bin/wine" <<'STAND_IN'
#!/usr/bin/env bash
# Each start takes the next line of the play: "STATUS OUTPUT...".
n=$(($(cat "$PLAY.count" 2>/dev/null || echo 0) + 1))
echo "$n" >"$PLAY.count"
read -r status output < <(sed -n "${n}p" "$PLAY")
[ -n "$output" ] && printf '%s\n' "$output"
exit "$status"
STAND_IN
chmod +x "$SCRATCH/bin/wine"

# case name | play (starts separated by ;) | expected status | expected starts
cases=(
  "passes at once|0 [==========] Running 1 test|0|1"
  "silent failed start, then passes|1;0 [==========] Running 1 test|0|2"
  "test failure stands|1 [==========] Running 1 test|1|1"
  "two failed starts|5;7|7|2"
  "listing the tests|0 Suite.|0|1"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name play status starts <<<"$row"
  export PLAY="$SCRATCH/play"
  rm -f "$PLAY.count"
  tr ';' '\n' <<<"$play" >"$PLAY"
  PATH="$SCRATCH/bin:$PATH" "$LAUNCHER" prog.exe >/dev/null 2>&1
  actual=$?
  ran=$(cat "$PLAY.count")
  if [ "$actual" != "$status" ] || [ "$ran" != "$starts" ]; then
    echo "FAIL $name: status $actual after $ran start(s), expected $status after $starts"
    failures=$((failures + 1))
  fi
done

[ "$failures" -eq 0 ]
