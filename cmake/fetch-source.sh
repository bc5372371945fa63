#!/usr/bin/env bash
# Fetches the source of one of the Debian packages the player links into DEST/NAME-VERSION,
# unless it is there: mpg123 (the MP3 decoder) or ffmpeg (whose libavcodec decodes embedded
# video). Only Debian's archive is asked; the tarball's checksum is checked against the one
# this script expects (the one the package's .dsc lists).
#   fetch-source.sh DEST NAME
set -euo pipefail
name=$2
case "$name" in
  mpg123) version=1.31.2 sha256=b17f22905e31f43b6b401dfdf6a71ed11bb7d056f68db449d70b9f9ae839c7de
          archive=tar.bz2 marker=src/libmpg123/layer3.c ;;
  ffmpeg) version=5.1.9 sha256=d9b593bb2ba93d4b50f74177e0cdcd41747e708596367deed0c30348a71dd176
          archive=tar.xz marker=libavcodec/vp6.c ;;
  *) echo "fetch-source: no source package named $name" >&2; exit 2 ;;
esac
dest=$(realpath -m "$1")
[ -f "$dest/$name-$version/$marker" ] && exit 0
mkdir -p "$dest"
work=$(mktemp -d "$dest/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p lists/partial
printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
  > src.sources
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$PWD" -o Dir::State::Lists="$PWD/lists")
apt-get "${apt_opts[@]}" update -q >update.log 2>&1 || { cat update.log >&2; exit 1; }
# The mirror may have no .asc signature for an upstream tarball, so apt can end with an error
# after the tarball arrived; the checksums below decide instead.
apt-get "${apt_opts[@]}" source --download-only "$name" >/dev/null 2>&1 || true
tarball=${name}_$version.orig.$archive
[ -f "$tarball" ] || { echo "fetch-source: $tarball did not arrive" >&2; exit 1; }
dsc=$(ls "${name}_$version"-*.dsc 2>/dev/null | head -n1)
[ -n "$dsc" ] && grep -q "^ $sha256 [0-9]* $tarball\$" "$dsc" ||
  { echo "fetch-source: the package's .dsc does not list the expected checksum of $tarball" >&2; exit 1; }
echo "$sha256  $tarball" | sha256sum -c --quiet - ||
  { echo "fetch-source: $tarball has the wrong checksum" >&2; exit 1; }
# Unpacked beside, then moved in whole: an interrupted fetch leaves no half tree behind.
tar xf "$tarball" -C "$work"
mv "$work/$name-$version" "$dest/"
