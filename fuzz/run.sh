#!/bin/sh
# Builds the fuzz targets and runs each for a while, then prints the inputs
# run and the crashes found per target.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS defaults to $FUZZ_SECONDS, else 60. Targets default to all of them
# (fuzz_ini, fuzz_lang, ...). Environment:
#   FUZZ_BUILD  build folder (default build-fuzz in the source tree)
#   FUZZ_JOBS   targets run at the same time, one core each (default: cores - 1, at most 7)
# Each target keeps its corpus in $FUZZ_BUILD/fuzz-run/TARGET/corpus (seeded
# from fuzz/corpus/TARGET) and writes crashing inputs to .../artifacts. A
# target that crashes goes on fuzzing; the exit status is 1 when anything
# was found.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
src=$(dirname "$here")
seconds=${1:-${FUZZ_SECONDS:-60}}
[ $# -gt 0 ] && shift
build=${FUZZ_BUILD:-$src/build-fuzz}
cores=$(nproc)
jobs=${FUZZ_JOBS:-$((cores > 1 ? cores - 1 : 1))}
[ "$jobs" -gt 7 ] && jobs=7

cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
	-DCHRONAVEL_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_all -j 4 >/dev/null

if [ $# -gt 0 ]; then
	targets="$*"
else
	targets=$(cd "$build/fuzz" && ls fuzz_* | sort)
fi

run="$build/fuzz-run"
mkdir -p "$run"
for t in $targets; do
	mkdir -p "$run/$t/corpus" "$run/$t/artifacts" "$run/$t/tmp"
	[ -d "$here/corpus/$t" ] && cp -n "$here/corpus/$t"/* "$run/$t/corpus/" 2>/dev/null || true
done

echo "fuzzing $(echo $targets | wc -w) targets for ${seconds}s each, $jobs at a time"
# One libFuzzer per target, each in fork mode with one worker so that a crash
# is recorded and the run goes on.
echo $targets | tr ' ' '\n' | xargs -P "$jobs" -I{} sh -c '
	t={}; d="$1/$t"; dict="$2/dict/${t#fuzz_}.dict"; secs="$3"; exe="$4/fuzz/$t"
	set -- -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
		-max_total_time="$secs" -timeout=25 -rss_limit_mb=4096 \
		-artifact_prefix="$d/artifacts/"
	[ -f "$dict" ] && set -- "$@" -dict="$dict"
	cd "$d" && CHRONAVEL_FUZZ_TMP="$d/tmp" "$exe" "$@" "$d/corpus" >"$d/log" 2>&1 || true
' sh "$run" "$here" "$seconds" "$build"

status=0
printf '%-14s %12s %8s %8s\n' target inputs corpus crashes
for t in $targets; do
	d="$run/$t"
	execs=$(grep -ao '^#[0-9]*' "$d/log" | tail -1 | tr -d '#')
	corpus=$(ls "$d/corpus" | wc -l)
	crashes=$(ls "$d/artifacts" | grep -c -E '^(crash|leak|timeout|oom)-' || true)
	printf '%-14s %12s %8s %8s\n' "$t" "${execs:-0}" "$corpus" "$crashes"
	if [ "$crashes" -gt 0 ]; then
		status=1
		ls "$d/artifacts" | grep -E '^(crash|leak|timeout|oom)-' | sed "s|^|    $d/artifacts/|"
	fi
done
exit $status
