#!/usr/bin/env bash
# `./run test` under CI refuses to start when a sample folder is missing, naming it, so that a
# green CI run always includes the sample-based tests.
#   ci_samples_test.sh SCRATCH_DIR
set -u
RUN="$(cd "$(dirname "$0")/../.." && pwd)/run"
SCRATCH=$1
failures=0

# case name | sample folders present | the folder the message must name
cases=(
  "no samples at all||swf-samples"
  "one folder missing|swf-samples avm1-samples avm2-samples filter-samples|text-samples"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name present missing <<<"$c"
  shared="$SCRATCH/$RANDOM"
  mkdir -p "$shared"
  for d in $present; do mkdir -p "$shared/$d"; done
  out=$(CI=true SHARED_DIR="$shared" timeout 60 "$RUN" test 2>&1 </dev/null)
  status=$?
  lines=$(printf '%s\n' "$out" | wc -l)
  if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || [[ "$out" != *"$shared/$missing"* ]]; then
    echo "FAIL: $name: status $status, output: $out"
    failures=$((failures + 1))
  fi
  rm -rf "$shared"
done
exit $failures
