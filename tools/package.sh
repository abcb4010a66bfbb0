#!/usr/bin/env bash
# Packs the release plug-in with its data files for the receiver:
#
#   tools/package.sh PLUGIN VERSION OUT_DIR
#
# writes OUT_DIR/chronavel-VERSION-mipsel.tar.gz, one folder chronavel-VERSION
# holding INSTALL, LICENSE, the ProgramFiles tree as it goes onto the
# receiver's disk (the plug-in, the language file, the seven fonts and beside
# them their licence OFL.txt and FONTLOG.txt) and example/DST.ini. The data
# files come from data/ of this checkout. A missing file, a licence among
# them, stops the packing: the fonts may only travel with their licence. The
# archive is the same for the same inputs: sorted names, no owners, the
# plug-in's time stamp.
set -euo pipefail

if [ $# -ne 3 ]; then
	echo "usage: $0 PLUGIN VERSION OUT_DIR" >&2
	exit 2
fi
plugin=$1 version=$2 out=$3
top=$(cd "$(dirname "$0")/.." && pwd)
data=$top/data
fonts="Calibri_10 Calibri_12 Calibri_14 Calibri_16 Calibri_18 Calibri_20 Calibri_20B"

missing=0
for f in "$plugin" "$data/Chronavel.lng" "$data/DST.ini" "$top/release/INSTALL.in" \
	"$top/LICENSE" "$data/fonts/OFL.txt" "$data/fonts/FONTLOG.txt"; do
	[ -f "$f" ] || { echo "package: $f is missing" >&2; missing=1; }
done
for f in $fonts; do
	[ -f "$data/fonts/$f.ufnt" ] || { echo "package: $data/fonts/$f.ufnt is missing" >&2; missing=1; }
done
[ $missing -eq 0 ] || exit 1

name=chronavel-$version
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/$name
mkdir -p "$root/ProgramFiles/Settings/Fonts" "$root/example"
cp "$plugin" "$root/ProgramFiles/Chronavel.tap"
cp "$data/Chronavel.lng" "$root/ProgramFiles/Settings/"
for f in $fonts; do
	cp "$data/fonts/$f.ufnt" "$root/ProgramFiles/Settings/Fonts/"
done
cp "$data/fonts/OFL.txt" "$data/fonts/FONTLOG.txt" "$root/ProgramFiles/Settings/Fonts/"
cp "$top/LICENSE" "$root/LICENSE"
cp "$data/DST.ini" "$root/example/DST.ini"
sed "s/@VERSION@/$version/g" "$top/release/INSTALL.in" >"$root/INSTALL"
chmod -R u=rwX,go=rX "$root"

mkdir -p "$out"
archive=$(cd "$out" && pwd)/$name-mipsel.tar.gz
stamp=$(date -u -r "$plugin" '+%Y-%m-%d %H:%M:%S')
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="$stamp UTC" \
	-cf - "$name" | gzip -n -9 >"$archive.tmp"
mv "$archive.tmp" "$archive"
echo "package: wrote $archive"
