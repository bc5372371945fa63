#!/usr/bin/env bash
# Made the video clips of the video tests once, with Debian's ffmpeg 5.1 command-line tool
# (apt-get install ffmpeg; the tests themselves never run it). Each clip is a short FLV of
# ffmpeg's test pattern; the tests take its packets into a SWF with our writer. Beside each
# clip, frames 2 and 5 (zero-based) as ffmpeg's own decoder gives them, raw: YUV 4:2:0
# planes for Sorenson H.263 and VP6 (with alpha: 4:2:0 and an alpha plane), BGR rows for
# Screen video. ffmpeg has no VP6 encoder: synth-vp6.py writes those clips.
set -euo pipefail
cd "$(dirname "$0")"
enc() { # codec source size extra...
  local codec=$1 src=$2 size=$3
  shift 3
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "$src=size=$size:rate=10:duration=0.8" -c:v "$codec" -g 4 "$@" \
    "$codec.flv"
}
frames() { # codec pix_fmt
  ffmpeg -hide_banner -loglevel error -y -i "$1.flv" -vf "select='eq(n\,2)+eq(n\,5)'" -fps_mode passthrough \
    -f rawvideo -pix_fmt "$2" "$1-frames.raw"
}
enc flv testsrc2 64x48 -q:v 8
enc flashsv testsrc 48x32
enc flashsv2 testsrc 48x32
./synth-vp6.py 4 vp6f.flv
./synth-vp6.py 5 vp6a.flv
frames flv yuv420p
frames vp6f yuv420p
frames vp6a yuva420p
frames flashsv bgr24
frames flashsv2 bgr24
# A second H.263 clip of another size, for a stream whose pictures change size.
ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=32x16:rate=10:duration=0.2" -c:v flv -q:v 8 \
  flv-small.flv
