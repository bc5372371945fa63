#!/usr/bin/env bash
# Runs the benchmarks of a built tree: rendering fidelity against the shared sample movies
# and rendering speed. Usage: bench/run.sh ROOT (the repository, built by ./run build).
set -euo pipefail
ROOT=$(cd "${1:?usage: bench/run.sh ROOT}" && pwd)
NATIVE="$ROOT/build/native/bench/native"

echo "== Fidelity against the shared sample movies"
"$NATIVE/swf_fidelity"
echo
echo "== Rendering speed"
"$NATIVE/swf_speed"
