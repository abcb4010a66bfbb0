#!/bin/sh
# Builds the fuzz targets and runs them, then prints per target the inputs
# run, inputs per second (of the wall clock, and of the CPU time the target
# got: on a busy machine the two differ), the corpus and the crashes found.
#
#   fuzz/run.sh [SECONDS] [TARGET...]              a short run of every target
#   fuzz/run.sh --campaign [SECONDS] [TARGET...]   a campaign
#
# A short run fuzzes each target for SECONDS (default $FUZZ_SECONDS, else 60)
# with its corpus in $FUZZ_BUILD/fuzz-run/TARGET/corpus, seeded from
# fuzz/corpus/TARGET. A campaign fuzzes each target until it has run
# $FUZZ_RUNS inputs (default 10 million) or for SECONDS when given, then
# merges what it found with fuzz/corpus/TARGET, minimises the result into
# fuzz/corpus/TARGET (commit it: every later run starts from it) and writes
# the table to $FUZZ_BUILD/campaign.md.
#
# Targets default to all of them (a campaign leaves out fuzz_menu_pixels, the
# menu target on the drawing host). Environment:
#   FUZZ_BUILD  build folder (default build-fuzz in the source tree)
#   FUZZ_JOBS   targets run at the same time (default: cores - 1, at most the
#               number of targets)
#   FUZZ_CPUS   a CPU list for taskset (e.g. 9-14) that keeps the run on those
#   FUZZ_NICE   niceness of the fuzzers (default 0)
#   FUZZ_FORKS  a campaign's workers per target, as "fuzz_menu:4 fuzz_startup:4"
#               (default 1 each; the slow targets need the most)
# Crashing inputs go to .../TARGET/artifacts; in a campaign a target that
# crashes goes on fuzzing. The exit status is 1 when anything was found.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
src=$(dirname "$here")
campaign=0
if [ "${1:-}" = "--campaign" ]; then
	campaign=1
	shift
fi
if [ $# -gt 0 ] && [ -z "$(echo "$1" | tr -d 0-9)" ]; then
	seconds=$1
	shift
elif [ $campaign = 1 ]; then
	seconds=${FUZZ_SECONDS:-0}
else
	seconds=${FUZZ_SECONDS:-60}
fi
build=${FUZZ_BUILD:-$src/build-fuzz}
runs=${FUZZ_RUNS:-10000000}

cmake -S "$src" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
	-DCHRONAVEL_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_all -j "$(nproc)" >/dev/null

if [ $# -gt 0 ]; then
	targets="$*"
elif [ $campaign = 1 ]; then
	# The drawing variant of the menu target runs in short runs only: a
	# campaign's inputs go to the targets that skip the pixels.
	targets=$(cd "$build/fuzz" && ls fuzz_* | grep -v '_pixels$' | sort)
else
	targets=$(cd "$build/fuzz" && ls fuzz_* | sort)
fi
count=$(echo $targets | wc -w)
cores=$(nproc)
jobs=${FUZZ_JOBS:-$((cores > 1 ? cores - 1 : 1))}
[ "$jobs" -gt "$count" ] && jobs=$count
pin=
[ -n "${FUZZ_CPUS:-}" ] && pin="taskset -c $FUZZ_CPUS"

if [ $campaign = 1 ]; then
	run="$build/campaign"
	limit="-runs=$runs"
	until="$runs inputs each"
	if [ "$seconds" -gt 0 ]; then
		limit="$limit -max_total_time=$seconds"
		until="$until or ${seconds}s"
	fi
	echo "campaign: $count targets, $until, $jobs at a time"
else
	run="$build/fuzz-run"
	limit="-max_total_time=$seconds"
	echo "fuzzing $count targets for ${seconds}s each, $jobs at a time"
fi
mkdir -p "$run"
for t in $targets; do
	rm -rf "$run/$t/tmp"
	mkdir -p "$run/$t/corpus" "$run/$t/artifacts" "$run/$t/tmp"
	# Crashes of earlier runs stay in artifacts/; this run counts its own.
	touch "$run/$t/started"
	# The drawing variant of a target shares its corpus.
	seeds="$here/corpus/${t%_pixels}"
	[ -d "$seeds" ] && cp -n "$seeds"/* "$run/$t/corpus/" 2>/dev/null || true
done

# One libFuzzer per target. A campaign runs each in fork mode with one worker,
# so that a crash is recorded and the run goes on; a short run fuzzes in one
# process (a crash ends it), which shows the target's own speed.
fork=
[ $campaign = 1 ] && fork="-ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1"
echo $targets | tr ' ' '\n' | xargs -P "$jobs" -I{} sh -c '
	t={}; d="$1/$t"; name=${t%_pixels}; dict="$2/dict/${name#fuzz_}.dict"; exe="$4/fuzz/$t"
	pin="$5"
	workers=1
	for f in ${FUZZ_FORKS:-}; do [ "${f%%:*}" = "$t" ] && workers=${f#*:}; done
	[ -n "$6" ] && set -- -fork=$workers $6 $3 || set -- $3
	set -- "$@" \
		-timeout=25 -rss_limit_mb=4096 -detect_leaks=0 -artifact_prefix="$d/artifacts/"
	[ -f "$dict" ] && set -- "$@" -dict="$dict"
	start=$(date +%s.%N)
	# Every check on the code under test stays on. Not recorded: the stack
	# of each allocation and free, which the repaints pay for a hundred
	# times per event (run a crashing input again for a report with them).
	# Not done: filling fresh blocks, as the host fills every block it hands
	# out itself, and the leak check after each input, as every block of the
	# layer and the plug-in comes from the host, which the targets check
	# themselves to be given back.
	[ -n "${ASAN_OPTIONS+set}" ] ||
		export ASAN_OPTIONS=malloc_context_size=0:max_malloc_fill_size=0:detect_leaks=0
	cd "$d" && CHRONAVEL_FUZZ_TMP="$d/tmp" /usr/bin/time -f "%U %S" -o "$d/cpu" \
		nice -n "${FUZZ_NICE:-0}" $pin "$exe" "$@" "$d/corpus" >"$d/log" 2>&1 || true
	echo "$start $(date +%s.%N)" >"$d/times"
' sh "$run" "$here" "$limit" "$build" "$pin" "$fork"

if [ $campaign = 1 ]; then
	for t in $targets; do
		case $t in *_pixels) continue ;; esac
		d="$run/$t"
		rm -rf "$d/minimised" && mkdir -p "$d/minimised" "$here/corpus/$t"
		found="$d/corpus"
		[ -d "$run/${t}_pixels/corpus" ] && found="$found $run/${t}_pixels/corpus"
		(cd "$d" && CHRONAVEL_FUZZ_TMP="$d/tmp" "$build/fuzz/$t" -merge=1 -timeout=25 \
			-rss_limit_mb=4096 "$d/minimised" "$here/corpus/$t" $found \
			>"$d/merge.log" 2>&1) || echo "$t: merge failed, see $d/merge.log"
		# The inputs of past findings (regression-*) stay by name, whether
		# or not they still add coverage.
		if [ -n "$(ls "$d/minimised")" ]; then
			rm -rf "$d/kept" && mkdir -p "$d/kept"
			cp "$here/corpus/$t"/regression-* "$d/kept/" 2>/dev/null || true
			rm -f "$here/corpus/$t"/*
			cp "$d/minimised"/* "$d/kept"/* "$here/corpus/$t/" 2>/dev/null || true
		fi
	done
fi

status=0
table=$(mktemp)
for t in $targets; do
	d="$run/$t"
	execs=$(grep -ao '^#[0-9][0-9]*' "$d/log" | tail -1 | tr -d '#')
	execs=${execs:-0}
	rate=$(awk -v n="$execs" '{ s = $2 - $1; printf "%d", (s > 0 ? n / s : 0) }' "$d/times")
	cpu=$(awk -v n="$execs" 'END { s = $1 + $2; printf "%d", (s > 0 ? n / s : 0) }' "$d/cpu")
	if [ $campaign = 1 ] && [ -d "$d/minimised" ]; then
		corpus=$(ls "$d/minimised" | wc -l)
	else
		corpus=$(ls "$d/corpus" | wc -l)
	fi
	found=$(find "$d/artifacts" -newer "$d/started" -type f \
		\( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \))
	crashes=$(echo $found | wc -w)
	echo "$t $execs $rate $cpu $corpus $crashes" >>"$table"
	if [ "$crashes" -gt 0 ]; then
		status=1
		echo "$found" | sed 's|^|    |'
	fi
done
printf '%-17s %12s %9s %13s %8s %8s\n' target inputs inputs/s "per cpu-s" corpus crashes
awk '{ printf "%-17s %12d %9d %13d %8d %8d\n", $1, $2, $3, $4, $5, $6 }' "$table"
if [ $campaign = 1 ]; then
	{
		echo "| target | inputs | inputs/s | inputs per CPU second | corpus | crashes |"
		echo "|---|---:|---:|---:|---:|---:|"
		awk '{ printf "| %s | %d | %d | %d | %d | %d |\n", $1, $2, $3, $4, $5, $6 }' "$table"
	} >"$build/campaign.md"
	echo "table in $build/campaign.md; minimised corpus in $here/corpus"
fi
rm -f "$table"
exit $status
