#!/usr/bin/env bash
# The main job, run inside the Wine bench: a screensaver and its installer from a movie.
#   tools/demo.sh ROOT [MOVIE.swf] [TITLE]
set -euo pipefail
ROOT=$1
MOVIE=${2:-$ROOT/build/native/sample/Sample.swf}
TITLE=${3:-Sample}
SHIP=$ROOT/out/win64
DEMO=$ROOT/out/demo

missing=()
[ -f "$SHIP/Omberly.scr" ] || missing+=("the screensaver program out/win64/Omberly.scr")
[ -f "$SHIP/Tarvel.exe" ] || missing+=("the installer program out/win64/Tarvel.exe")
[ -f "$MOVIE" ] || missing+=("the movie $MOVIE")
if [ ${#missing[@]} -gt 0 ]; then
  printf 'demo: cannot make a build yet; missing:\n' >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi

mkdir -p "$DEMO"
cp "$MOVIE" "$DEMO/$TITLE.swf"
cd "$DEMO"
wine "$SHIP/saverpack.exe" saver --movie "$TITLE.swf" --out "$TITLE.scr"
wine "$SHIP/saverpack.exe" installer --saver "$TITLE.scr" --title "$TITLE" --out "$TITLE-Setup.exe"
rm -f "$TITLE.swf"
echo "demo: wrote out/demo/$TITLE.scr and out/demo/$TITLE-Setup.exe"
