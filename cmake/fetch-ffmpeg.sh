#!/usr/bin/env bash
# Fetches the source of Debian's ffmpeg package (whose libavcodec decodes the player's
# embedded video) into DEST/ffmpeg-VERSION, unless it is there. Only Debian's archive is
# asked; the tarball's checksum is checked against the one this script expects (the one the
# package's .dsc lists).
#   fetch-ffmpeg.sh DEST
set -euo pipefail
VERSION=5.1.9
SHA256=d9b593bb2ba93d4b50f74177e0cdcd41747e708596367deed0c30348a71dd176
dest=$(realpath -m "$1")
[ -f "$dest/ffmpeg-$VERSION/libavcodec/vp6.c" ] && exit 0
mkdir -p "$dest"
work=$(mktemp -d "$dest/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p lists/partial
printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
  > src.sources
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$PWD" -o Dir::State::Lists="$PWD/lists")
apt-get "${apt_opts[@]}" update -q >update.log 2>&1 || { cat update.log >&2; exit 1; }
# Whatever apt says about signatures, the checksums below decide.
apt-get "${apt_opts[@]}" source --download-only ffmpeg >/dev/null 2>&1 || true
tarball=ffmpeg_$VERSION.orig.tar.xz
[ -f "$tarball" ] || { echo "fetch-ffmpeg: $tarball did not arrive" >&2; exit 1; }
dsc=$(ls ffmpeg_"$VERSION"-*.dsc 2>/dev/null | head -n1)
[ -n "$dsc" ] && grep -q "^ $SHA256 [0-9]* $tarball\$" "$dsc" ||
  { echo "fetch-ffmpeg: the package's .dsc does not list the expected checksum" >&2; exit 1; }
echo "$SHA256  $tarball" | sha256sum -c --quiet - ||
  { echo "fetch-ffmpeg: $tarball has the wrong checksum" >&2; exit 1; }
tar xJf "$tarball" -C "$work"
mv "$work/ffmpeg-$VERSION" "$dest/"
