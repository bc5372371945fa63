#!/bin/sh
# Fills a fuzz corpus folder with its seeds: the given movie and every test.swf below the
# samples folders (each under its folder's name). Seeds already there are kept.
#   seed-corpus.sh CORPUS MOVIE [SAMPLES_DIR...]
set -eu
corpus=$1 movie=$2
shift 2
mkdir -p "$corpus"
cp -n "$movie" "$corpus/"
for samples in "$@"; do
  [ -d "$samples" ] || continue
  for swf in "$samples"/*/test.swf; do
    [ -f "$swf" ] && cp -n "$swf" "$corpus/$(basename "$(dirname "$swf")").swf"
  done
done
exit 0
