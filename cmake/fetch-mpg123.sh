#!/usr/bin/env bash
# Fetches the source of Debian's mpg123 package (the MP3 decoder the player links) into
# DEST/mpg123-VERSION, unless it is there. Only Debian's archive is asked; the tarball's
# checksum is checked against the one this script expects (the one the package's .dsc lists).
#   fetch-mpg123.sh DEST
set -euo pipefail
VERSION=1.31.2
SHA256=b17f22905e31f43b6b401dfdf6a71ed11bb7d056f68db449d70b9f9ae839c7de
dest=$(realpath -m "$1")
[ -f "$dest/mpg123-$VERSION/src/libmpg123/layer3.c" ] && exit 0
mkdir -p "$dest"
work=$(mktemp -d "$dest/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p lists/partial
printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
  > src.sources
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$PWD" -o Dir::State::Lists="$PWD/lists")
apt-get "${apt_opts[@]}" update -q >update.log 2>&1 || { cat update.log >&2; exit 1; }
# The mirror has no .asc signature for the upstream tarball, so apt ends with an error after
# the tarball arrived; the checksums below decide instead.
apt-get "${apt_opts[@]}" source --download-only mpg123 >/dev/null 2>&1 || true
tarball=mpg123_$VERSION.orig.tar.bz2
[ -f "$tarball" ] || { echo "fetch-mpg123: $tarball did not arrive" >&2; exit 1; }
dsc=$(ls mpg123_"$VERSION"-*.dsc 2>/dev/null | head -n1)
[ -n "$dsc" ] && grep -q "^ $SHA256 [0-9]* $tarball\$" "$dsc" ||
  { echo "fetch-mpg123: the package's .dsc does not list the expected checksum" >&2; exit 1; }
echo "$SHA256  $tarball" | sha256sum -c --quiet - ||
  { echo "fetch-mpg123: $tarball has the wrong checksum" >&2; exit 1; }
tar xjf "$tarball" -C "$dest"
