#!/usr/bin/env bash
# tools/dist.sh, run twice from the same programs, writes the same zips byte for byte, each
# holding the four programs of its target unchanged, the README, every language table and
# the licences; and ./run names every subcommand, dist among them, and refuses an unknown one.
#   dist_test.sh SCRATCH_DIR
set -u
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
SCRATCH=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$SCRATCH" && mkdir -p "$SCRATCH/one" "$SCRATCH/two"

DIST_DIR="$SCRATCH/one" "$ROOT/tools/dist.sh" "$ROOT" >/dev/null || fail "dist.sh failed"
sleep 1  # a time that leaked into the zips would differ now
DIST_DIR="$SCRATCH/two" "$ROOT/tools/dist.sh" "$ROOT" >/dev/null || fail "dist.sh failed the second time"
for zip in "$SCRATCH"/one/*.zip; do
  cmp -s "$zip" "$SCRATCH/two/$(basename "$zip")" || fail "$(basename "$zip") differs between two runs"
done
version=$(sed -n 's/^#define OMBERLY_VERSION "\(.*\)"$/\1/p' "$ROOT/resources/version.h")
for target in win64 win32; do
  zip="$SCRATCH/one/omberly-$version-$target.zip"
  [ -f "$zip" ] || { fail "no $zip"; continue; }
  names=$(unzip -Z1 "$zip" 2>/dev/null) || { fail "$zip does not read"; continue; }
  for entry in README.txt OmberlyMaker.exe saverpack.exe Omberly.scr Tarvel.exe OmberlyFlash.dll lang/english.txt \
      lang/japanese.txt licences/mpg123-COPYING.txt licences/zlib.txt licences/lzma-sdk.txt licences/stb.txt; do
    grep -qx "omberly-$version-$target/$entry" <<<"$names" || fail "$target: no $entry"
  done
  for program in OmberlyMaker.exe saverpack.exe Omberly.scr Tarvel.exe OmberlyFlash.dll; do
    unzip -p "$zip" "omberly-$version-$target/$program" | cmp -s - "$ROOT/out/$target/$program" ||
      fail "$target: $program is not the shipped one"
  done
done

usage=$("$ROOT/run" 2>&1); status=$?
[ "$status" -eq 2 ] || fail "./run without a subcommand exits $status"
for sub in demo test build bench fuzz pack dist; do
  grep -q "\./run $sub" <<<"$usage" || fail "./run does not list $sub"
done
unknown=$("$ROOT/run" frobnicate 2>&1); status=$?
[ "$status" -eq 2 ] && grep -q 'unknown subcommand "frobnicate"' <<<"$unknown" || fail "unknown subcommand: $unknown"
rm -rf "$SCRATCH"
exit $failures
