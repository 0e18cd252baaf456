#!/usr/bin/env bash
# The program beside a plain client at its latency, under the same loads in the same minutes,
# on a private PulseAudio and a private PipeWire (see docs/performance.md). Not run by CI.
#
#   tests/sound-compare/compare.sh [-n RUNS] [-s SECONDS] [-w WORK] [-- ARGUMENTS OF sound_compare]
#
# Builds the optimised program and sound_compare in WORK/build (Release, tests on), and a copy
# of this checkout's HEAD in WORK/load, which is built again from clean with eight jobs, over
# and over, as the "build" load. -s gives the seconds measured under each load (120; the holds
# are followed by 70 s of calm, whose last minute is judged), -n the runs (1); each run prints
# its table. The work folder is kept for the next run (default: build-compare in the checkout).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source_tree=$(cd "$here/../.." && pwd)
runs=1
seconds=120
work=$source_tree/build-compare
while getopts "n:s:w:" option; do
    case $option in
        n) runs=$OPTARG ;;
        s) seconds=$OPTARG ;;
        w) work=$OPTARG ;;
        *) sed -n '2,12p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

mkdir -p "$work"
echo "Building the program and the comparison in $work/build"
cmake -S "$source_tree" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOZEVERE_TESTS=ON \
    -DZOZEVERE_BENCH=OFF >"$work/cmake.log"
cmake --build "$work/build" -j 4 --target sound_compare >"$work/build.log" 2>&1 ||
    { echo "the build failed: see $work/build.log" >&2; exit 1; }

# The load's copy builds without a compiler cache, so that every run compiles.
if [[ ! -f $work/load/build/build.ninja ]]; then
    rm -rf "$work/load"
    mkdir -p "$work/load/src"
    git -C "$source_tree" archive HEAD | tar -x -C "$work/load/src"
    cmake -S "$work/load/src" -B "$work/load/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOZEVERE_TESTS=OFF \
        >"$work/load/cmake.log"
fi
build_load="ninja -C '$work/load/build' -t clean >/dev/null; CCACHE_DISABLE=1 ninja -C '$work/load/build' -j 8 >/dev/null 2>&1"

for ((run = 1; run <= runs; run++)); do
    echo
    echo "Run $run of $runs, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    (cd "$work" && QT_QPA_PLATFORM=offscreen "$work/build/tests/sound-compare/sound_compare" --seconds "$seconds" \
        --build-command "$build_load" --out "$work/run$run" "$@") || status=$?
done
exit "${status:-0}"
