#!/usr/bin/env bash
# The Wine test bench: runs a command (ctest by default) with a fresh Wine prefix inside the
# build tree, its own Xvfb on a free display and a persistent wineserver, and stops both on
# every exit path. The user's own ~/.wine is never touched. Exit status: the command's.
#   tests/winebench.sh BUILD_DIR [COMMAND ARGS...]
set -uo pipefail

BUILD=$(cd "${1:?usage: winebench.sh BUILD_DIR [COMMAND...]}" && pwd)
shift
[ $# -gt 0 ] || set -- ctest --output-on-failure

TEMPLATE="$BUILD/wine-template"
export WINEPREFIX="$BUILD/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: their install prompts would block a headless run. Wine's own zlib1
# cannot be switched off here (Wine's core DLLs load it, and no program starts without it):
# the shipped programs' import tables are checked by a native test instead. Tests put a
# recording rundll32.exe into the system folder: Wine must run that file, not its own.
export WINEDLLOVERRIDES="mscoree,mshtml=;rundll32.exe=n,b"
SCREEN_SIZE=${BENCH_SCREEN:-1024x768x24}
# Sound: Wine's ALSA driver reads the system's configuration and then this file, which a test
# that listens to the saver writes while it runs (a device that records into a file of the
# test's). Wine hands the Unix environment of the first program on to every program it starts,
# while variables set on the Windows side never reach a program's Unix libraries: the file's
# name has to be set here. A file left by an interrupted run is removed.
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$BUILD/wine-alsa.conf"
rm -f "$BUILD/wine-alsa.conf"

xvfb_pid=""
server_pid=""
command_pid=""
small_disk=""
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  [ -n "$command_pid" ] && kill "$command_pid" 2>/dev/null
  if [ -n "$server_pid" ]; then
    wineserver -k >/dev/null 2>&1
    wineserver -w >/dev/null 2>&1
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  [ -n "$small_disk" ] && umount "$small_disk" 2>/dev/null && rmdir "$small_disk"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A ready prefix is made once per build tree and copied for each run (2 s instead of 15 s).
if [ ! -f "$TEMPLATE/system.reg" ]; then
  rm -rf "$TEMPLATE"
  WINEPREFIX="$TEMPLATE" wineboot -i >/dev/null 2>&1
  # Xvfb has no window manager: without this, Wine waits up to 2 s for one whenever a
  # captioned window (a dialog, a message box) is destroyed.
  WINEPREFIX="$TEMPLATE" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  WINEPREFIX="$TEMPLATE" wineserver -w
fi
rm -rf "$WINEPREFIX"
cp -a "$TEMPLATE" "$WINEPREFIX"

# Xvfb picks a free display itself and tells us which.
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "$SCREEN_SIZE" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
# Benchmarks count the X server's share of showing their programs' pictures.
export WINEBENCH_XVFB_PID=$xvfb_pid
read -r -t 20 display <"$fifo" || { echo "winebench: Xvfb did not start" >&2; rm -f "$fifo"; exit 1; }
rm -f "$fifo"
export DISPLAY=":$display"

# A persistent server in the foreground of a background job, so that we know its pid.
wineserver -f -p &
server_pid=$!
# Tests of the bench itself check that these are gone afterwards.
[ -n "${BENCH_PIDFILE:-}" ] && echo "$xvfb_pid $server_pid" >"$BENCH_PIDFILE"
# Wine's own service processes start with the first program and keep its output pipes
# open; start them here, away from the pipes of the programs we run and read.
wine cmd.exe /c exit </dev/null >/dev/null 2>&1
# Register every COM server the build ships, so tests and the demo find them by class id.
ship=$(sed -n 's/^SHIP_DIR:[A-Z]*=//p' "$BUILD/CMakeCache.txt" 2>/dev/null)
for dll in "$ship"/*.dll; do
  [ -f "$dll" ] && wine regsvr32 /s "$dll" >/dev/null 2>&1
done

# A disk that tests can fill (a small tmpfs), for what programs do when a write finds no room;
# only root can mount one, and tests that need it skip without it.
unset WINEBENCH_SMALL_DISK
if [ "$(id -u)" -eq 0 ]; then
  small_disk="$BUILD/small-disk.$$"
  mkdir -p "$small_disk"
  if mount -t tmpfs -o size=8m tmpfs "$small_disk" 2>/dev/null; then
    export WINEBENCH_SMALL_DISK="$small_disk"
  else
    rmdir "$small_disk"
    small_disk=""
  fi
fi

# The command runs in the build tree unless the caller names its own folder (./run pack takes
# the user's relative paths from where the user is).
cd "${WINEBENCH_WORKDIR:-$BUILD}"
# In the background, so that an interrupt reaches our trap at once instead of after it.
"$@" &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=""
exit "$status"
