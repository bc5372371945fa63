#!/usr/bin/env bash
# Configures Debian's FFmpeg source (fetched by cmake/fetch-source.sh) for the player: the
# video decoders of embedded SWF video and nothing else, as static LGPL libavcodec and
# libavutil. No programs, demuxers, network, hardware back ends, threads or assembly (the C
# code is the same on every target, so the cross builds need no assembler); zlib for Screen
# video. All the flags live here, for every target:
#   ffmpeg-configure.sh SOURCE BUILD PREFIX CC [CROSS_PREFIX ARCH] [-- EXTRA_CFLAGS...]
set -euo pipefail
src=$1 build=$2 prefix=$3 cc=$4
shift 4
target=()
if [ $# -ge 2 ] && [ "$1" != "--" ]; then
  target=(--enable-cross-compile --cross-prefix="$1" --arch="$2" --target-os=mingw32)
  shift 2
fi
[ "${1:-}" = "--" ] && shift
extra="$*"
mkdir -p "$build"
cd "$build"
"$src/configure" --prefix="$prefix" --cc="$cc" "${target[@]}" \
  --extra-cflags="$extra" --extra-ldflags="$extra" \
  --enable-static --disable-shared --enable-pic \
  --disable-autodetect --disable-programs --disable-doc --disable-network \
  --disable-everything --disable-avdevice --disable-avformat --disable-avfilter \
  --disable-swresample --disable-swscale --disable-postproc \
  --disable-pthreads --disable-w32threads --disable-os2threads \
  --disable-asm --disable-debug --disable-iconv --disable-bzlib --disable-lzma \
  --enable-zlib \
  --enable-decoder=flv,vp6f,vp6a,flashsv,flashsv2 >configure.log 2>&1 ||
  { tail -n 30 configure.log >&2; [ -f ffbuild/config.log ] && tail -n 30 ffbuild/config.log >&2; exit 1; }
# libavutil's random seed would take bcrypt.dll, which the programs may not import (and the
# decoders never ask for a seed): configure has no switch for it, so its finding is undone.
sed -i 's/^#define HAVE_BCRYPT 1$/#define HAVE_BCRYPT 0/' config.h
# The configuration must still be LGPL: a GPL or nonfree part would change what the
# programs may be shipped under.
grep -q '^License: LGPL version 2.1 or later' configure.log ||
  { echo "ffmpeg-configure: not an LGPL-2.1-or-later configuration" >&2; exit 1; }
