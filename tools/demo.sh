#!/usr/bin/env bash
# The main job, run inside the Wine bench: a screensaver and its installer from a movie, and
# a screenshot of the screensaver playing it full screen (out/demo/screenshot.png) on a
# Windows where no movie control is registered, as on a plain machine: the screensaver plays
# with the control it carries.
#   tools/demo.sh ROOT [MOVIE.swf] [TITLE]
set -euo pipefail
ROOT=$1
MOVIE=${2:-$ROOT/build/native/sample/Sample.swf}
TITLE=${3:-Sample}
SHIP=$ROOT/out/win64
DEMO=$ROOT/out/demo
SCREENSHOT=$ROOT/build/win64/tests/driver/screenshot.exe

missing=()
[ -f "$SHIP/Omberly.scr" ] || missing+=("the screensaver program out/win64/Omberly.scr")
[ -f "$SHIP/Tarvel.exe" ] || missing+=("the installer program out/win64/Tarvel.exe")
[ -f "$MOVIE" ] || missing+=("the movie $MOVIE")
[ -f "$SCREENSHOT" ] || missing+=("the screenshot tool build/win64/tests/driver/screenshot.exe")
if [ ${#missing[@]} -gt 0 ]; then
  printf 'demo: cannot make a build yet; missing:\n' >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi

mkdir -p "$DEMO"
cp "$MOVIE" "$DEMO/$TITLE.swf"
cd "$DEMO"
# Each run makes the demo anew, over the last one.
wine "$SHIP/saverpack.exe" saver --movie "$TITLE.swf" --out "$TITLE.scr" --force
wine "$SHIP/saverpack.exe" installer --saver "$TITLE.scr" --title "$TITLE" --out "$TITLE-Setup.exe" --force
rm -f "$TITLE.swf"
echo "demo: wrote out/demo/$TITLE.scr and out/demo/$TITLE-Setup.exe"

# The bench registers our control's DLL: take that back, and make sure that no server of the
# movie control's class is left.
CLASS_KEY='HKLM\Software\Classes\CLSID\{D27CDB6E-AE6D-11CF-96B8-444553540000}'
[ -f "$SHIP/OmberlyFlash.dll" ] && wine regsvr32 /u /s "$SHIP/OmberlyFlash.dll"
if wine reg query "$CLASS_KEY" >/dev/null 2>&1; then
  echo "demo: a movie control is still registered" >&2
  exit 1
fi
echo "demo: no movie control is registered"

# The screensaver full screen for a few seconds, a picture of the screen while the movie
# plays, then a key press ends it.
rm -f screenshot.png
wine "$TITLE.scr" /s &
saver=$!
sleep 2
wine "$SCREENSHOT" screenshot.png WindowsScreenSaverClass "Screen Saver"
xdotool key space
wait "$saver" || { echo "demo: the screensaver ended with an error" >&2; exit 1; }
[ -s screenshot.png ] || { echo "demo: no screenshot was taken" >&2; exit 1; }
echo "demo: wrote out/demo/screenshot.png"
