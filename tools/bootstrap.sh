#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. As root it runs
# apt-get itself; otherwise it prints the one line to run.
set -euo pipefail
packages=(cmake make g++ pkg-config python3 googletest libgtest-dev libbenchmark-dev
	libpng-dev libfreetype-dev fonts-crosextra-carlito libinih-dev
	g++-mipsel-linux-gnu qemu-user clang libclang-rt-14-dev valgrind binutils-mipsel-linux-gnu)
missing=()
for p in "${packages[@]}"; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
	echo "Missing packages. Run:" >&2
	echo "  sudo apt-get install -y ${missing[*]}" >&2
	exit 1
fi
echo "bootstrap: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
