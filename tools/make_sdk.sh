#!/usr/bin/env bash
# Packs the Wyvex SDK: tools/make_sdk.sh NATIVE_TREE MIPSEL_TREE OUTDIR [WEB_TREE]
# writes OUTDIR/wyvex-sdk-VERSION-ARCH.tar.gz from what the build trees
# install as their sdk component, and prints its path. MIPSEL_TREE may be ""
# for an SDK without the receiver's libraries (the native tree's own test);
# WEB_TREE, the Emscripten tree of make web, adds the web page's half.
set -euo pipefail
[ $# -eq 3 ] || [ $# -eq 4 ] ||
	{ echo "usage: $0 NATIVE_TREE MIPSEL_TREE OUTDIR [WEB_TREE]" >&2; exit 2; }
native=$1 mipsel=$2 out=$3 web=${4:-}
src=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^#define WYVEX_VERSION "\([0-9.]*\)".*/\1/p' "$src/include/wyvex.h")
[ -n "$version" ] || { echo "make_sdk: no WYVEX_VERSION in include/wyvex.h" >&2; exit 1; }
arch=$(uname -m)
name=wyvex-sdk-$version-$arch
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

cmake --install "$native" --component sdk --prefix "$stage/$name" >/dev/null
if [ -n "$mipsel" ]; then
	cmake --install "$mipsel" --component sdk --prefix "$stage/$name" >/dev/null
	[ -f "$stage/$name/lib/mipsel/libwyvex.a" ] ||
		{ echo "make_sdk: $mipsel installed no lib/mipsel/libwyvex.a" >&2; exit 1; }
fi
if [ -n "$web" ]; then
	cmake --install "$web" --component sdk --prefix "$stage/$name" >/dev/null
	[ -f "$stage/$name/lib/web/libwebhost.a" ] ||
		{ echo "make_sdk: $web installed no lib/web/libwebhost.a" >&2; exit 1; }
fi
for f in bin/tapsim lib/host/libwyvex.a lib/cmake/Wyvex/WyvexConfig.cmake \
	share/doc/wyvex/html/index.html SDK.md; do
	[ -e "$stage/$name/$f" ] || { echo "make_sdk: the SDK has no $f" >&2; exit 1; }
done
mkdir -p "$out"
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner -czf "$out/$name.tar.gz.part" "$name"
mv "$out/$name.tar.gz.part" "$out/$name.tar.gz"
echo "$out/$name.tar.gz"
