#!/usr/bin/env bash
# Writes the download for Windows users: out/dist/omberly-VERSION-TARGET.zip for win64 and
# win32, each with the programs of its target, a README, the language tables and the licences
# of what is linked in, and out/dist/SHA256SUMS. The zips hold nothing of the time or the
# machine they were made on: the same source gives the same bytes.
#   tools/dist.sh ROOT   (./run dist builds what it needs first)
set -euo pipefail
ROOT=$(cd "${1:?usage: dist.sh ROOT}" && pwd)
DISTZIP=$ROOT/build/native/tools/distzip/distzip
MPG123_VERSION=1.31.2
FFMPEG_VERSION=5.1.9
VERSION=$(sed -n 's/^#define OMBERLY_VERSION "\(.*\)"$/\1/p' "$ROOT/resources/version.h")
[ -n "$VERSION" ] || { echo "dist: no version in resources/version.h" >&2; exit 1; }

# The licence texts, from Debian's packages of what the programs link.
LICENCES=(
  "mpg123-COPYING.txt=$ROOT/build/third_party/mpg123-$MPG123_VERSION/COPYING"
  "ffmpeg-COPYING.LGPLv2.1.txt=$ROOT/build/third_party/ffmpeg-$FFMPEG_VERSION/COPYING.LGPLv2.1"
  "zlib.txt=/usr/share/doc/libz-mingw-w64/copyright"
  "lzma-sdk.txt=/usr/share/doc/lzma-dev/copyright"
  "stb.txt=/usr/share/doc/libstb-dev/copyright"
  "mingw-w64-runtime.txt=/usr/share/doc/mingw-w64-common/copyright"
  "gcc-runtime.txt=/usr/share/doc/gcc-mingw-w64-base/copyright"
)
PROGRAMS=(OmberlyMaker.exe saverpack.exe Omberly.scr Tarvel.exe OmberlyFlash.dll)

missing=()
[ -x "$DISTZIP" ] || missing+=("$DISTZIP")
for l in "${LICENCES[@]}"; do [ -f "${l#*=}" ] || missing+=("${l#*=}"); done
for target in win64 win32; do
  for p in "${PROGRAMS[@]}"; do [ -f "$ROOT/out/$target/$p" ] || missing+=("out/$target/$p"); done
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "dist: missing: ${missing[*]} (run ./run dist)" >&2
  exit 1
fi

DIST=${DIST_DIR:-$ROOT/out/dist}
mkdir -p "$DIST"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in win64 win32; do
  name=omberly-$VERSION-$target
  sed -e "s/@VERSION@/$VERSION/" -e "s/@TARGET@/$target/" -e "s/@MPG123@/$MPG123_VERSION/" -e "s/@FFMPEG@/$FFMPEG_VERSION/" \
    "$ROOT/tools/dist/README-Windows.txt" >"$work/README-$target.txt"
  entries=("$name/README.txt=$work/README-$target.txt")
  for p in "${PROGRAMS[@]}"; do entries+=("$name/$p=$ROOT/out/$target/$p"); done
  # In a fixed order, whatever the file system lists first.
  while IFS= read -r table; do
    entries+=("$name/lang/$table=$ROOT/resources/lang/$table")
  done < <(cd "$ROOT/resources/lang" && LC_ALL=C ls -1 -- *.txt)
  for l in "${LICENCES[@]}"; do entries+=("$name/licences/$l"); done
  "$DISTZIP" "$DIST/$name.zip" "${entries[@]}"
  echo "dist: wrote $DIST/$name.zip"
done
(cd "$DIST" && LC_ALL=C sha256sum -- omberly-"$VERSION"-win64.zip omberly-"$VERSION"-win32.zip >SHA256SUMS)
