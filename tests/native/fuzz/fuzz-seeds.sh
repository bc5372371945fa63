#!/bin/sh
# Fills the fuzz corpora under CORPUS_ROOT: movie/ and format/ get the sample movie, every
# test.swf below the samples folders and the sound and video seeds; avm1/, text/, sound/, filters/ and
# shapes/ get the bodies of those movies' tags (tag_seeds). FUZZ_CORPUS_ROOT, when set, is
# the root instead, and what its corpora hold is kept.
#   fuzz-seeds.sh CORPUS_ROOT SOUND_SEEDS MP3 VIDEO_SEEDS CLIPS TAG_SEEDS MOVIE [SAMPLES_DIR...]
set -eu
sound_seeds=$2 mp3=$3 video_seeds=$4 clips=$5 tag_seeds=$6 movie=$7
if [ -n "${FUZZ_CORPUS_ROOT:-}" ]; then
  root=$FUZZ_CORPUS_ROOT
else
  # The tests' corpora start afresh each time, as on a new machine: what an earlier run kept
  # (an input near the time limit among them) does not decide this run.
  root=$1
  rm -rf "$root"
fi
shift 7
here=$(dirname "$0")
for kind in movie format; do
  "$here/seed-corpus.sh" "$root/$kind" "$movie" "$@"
  "$sound_seeds" "$root/$kind" "$mp3"
  "$video_seeds" "$root/$kind" "$clips"
done
# The AS3 engine gets every sample movie (those without ABC end at once).
"$here/seed-corpus.sh" "$root/abc" "$movie" "$@"
"$tag_seeds" "$root" "$root"/movie/*
for kind in avm1 text sound filters shapes; do mkdir -p "$root/$kind"; done
