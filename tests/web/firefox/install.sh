#!/bin/sh
# puppeteer-core for the Firefox tests, as the lock file beside this script
# pins it, into DIR (DIR/node_modules). It downloads no browser: the tests
# drive Debian's firefox-esr. Nothing is fetched when DIR already holds what
# the lock file says.
set -e
src=$(cd "$(dirname "$0")" && pwd)
dir=$1
if ! command -v npm >/dev/null 2>&1; then
	echo "SKIP: npm is missing (Debian: npm)"
	exit 77
fi
mkdir -p "$dir"
if cmp -s "$src/package-lock.json" "$dir/package-lock.json" &&
	[ -f "$dir/node_modules/puppeteer-core/package.json" ]; then
	exit 0
fi
cp "$src/package.json" "$src/package-lock.json" "$dir/"
cd "$dir"
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund
