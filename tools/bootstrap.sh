#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. As root it runs
# apt-get itself; otherwise it prints the one line to run.
set -euo pipefail
packages=(cmake make g++ pkg-config python3 googletest libgtest-dev libbenchmark-dev
	libpng-dev libfreetype-dev fonts-crosextra-carlito libinih-dev
	g++-mipsel-linux-gnu qemu-user clang lld libclang-rt-14-dev llvm-14 time valgrind binutils binutils-mipsel-linux-gnu
	libsdl2-dev xvfb xdotool imagemagick x11-utils doxygen
	emscripten chromium chromium-driver python3-selenium libcli11-dev nlohmann-json3-dev
	firefox-esr)
# libpng and zlib for the receiver's tapsim: Debian's mipsel packages, unpacked
# here rather than installed. Installed beside the host's own copies they
# would have to carry the very same version, and the host's may have a
# security update the mipsel archive does not have.
mipsel_root=/opt/chronavel-mipsel
mipsel_packages=(libpng-dev:mipsel zlib1g-dev:mipsel)
missing=()
for p in "${packages[@]}"; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm installs the Firefox tests' driver (tests/web/firefox); a machine whose
# node comes with an npm of its own keeps that one.
command -v npm >/dev/null 2>&1 || missing+=(npm)
need_mipsel=0
[ -f "$mipsel_root/.unpacked" ] || need_mipsel=1
[ ${#missing[@]} -eq 0 ] && [ $need_mipsel -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
	echo "Missing packages. Run as root:" >&2
	[ ${#missing[@]} -eq 0 ] || echo "  apt-get install -y ${missing[*]}" >&2
	[ $need_mipsel -eq 0 ] || echo "  tools/bootstrap.sh   (unpacks ${mipsel_packages[*]} into $mipsel_root)" >&2
	exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ $need_mipsel -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx mipsel; then
	echo "bootstrap: adding the mipsel architecture to apt's package lists"
	dpkg --add-architecture mipsel
fi
apt-get update -qq
if [ ${#missing[@]} -ne 0 ]; then
	echo "bootstrap: installing ${missing[*]}"
	apt-get install -y -qq "${missing[@]}"
fi
if [ $need_mipsel -eq 1 ]; then
	echo "bootstrap: unpacking ${mipsel_packages[*]} into $mipsel_root"
	debs=$(mktemp -d)
	chmod 777 "$debs" # apt fetches as its own user
	(cd "$debs" && apt-get download -qq "${mipsel_packages[@]}")
	rm -rf "$mipsel_root.new"
	mkdir -p "$mipsel_root.new"
	for deb in "$debs"/*.deb; do
		dpkg-deb -x "$deb" "$mipsel_root.new"
	done
	rm -rf "$debs" "$mipsel_root"
	touch "$mipsel_root.new/.unpacked"
	mv "$mipsel_root.new" "$mipsel_root"
fi
