#!/usr/bin/env bash
# Counts the instructions of the plug-in's start-up and of one key press with
# callgrind: runs bench_driver (see bench/driver.cpp) under valgrind, which
# writes one dump per measured call into OUT_DIR:
#   callgrind.out.1   TAP_Main with the 20-language file
#   callgrind.out.2   one Right key on the start Month line
#   callgrind.out.3   a repaint of every part (OSDMenuUpdate after OSDMenuInvalidate)
# The driver's own report (heap figures) goes to stdout. For a profile of a
# dump: callgrind_annotate --inclusive=yes OUT_DIR/callgrind.out.2
#
#   bench/callgrind.sh BUILD_DIR OUT_DIR [bench_driver arguments]
set -euo pipefail
if [ $# -lt 2 ]; then
	echo "usage: $0 BUILD_DIR OUT_DIR [bench_driver arguments]" >&2
	exit 2
fi
build=$1 out=$2
shift 2
driver=$build/bench/bench_driver
[ -x "$driver" ] || { echo "$0: $driver is not built (target bench)" >&2; exit 2; }
command -v valgrind > /dev/null || { echo "$0: valgrind is not installed" >&2; exit 2; }
mkdir -p "$out"
rm -f "$out"/callgrind.out*
valgrind --tool=callgrind --collect-atstart=no --instr-atstart=no \
	--callgrind-out-file="$out/callgrind.out" --log-file="$out/valgrind.log" \
	"$driver" "$@"
for dump in "$out/callgrind.out.1" "$out/callgrind.out.2" "$out/callgrind.out.3"; do
	[ -s "$dump" ] || { echo "$0: no dump $dump (see $out/valgrind.log)" >&2; exit 1; }
done
