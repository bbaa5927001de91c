#!/usr/bin/env bash
# Runs every benchmark executable of a build once in the short mode (KAVLO_BENCH_SHORT=1: a few
# iterations of each benchmark, the data sizes unchanged), each under a time limit, and fails when
# one fails, reports an error or does not finish in time. It proves that the benchmarks still run
# to their end; the figures they print are not judged here.
#
#   bash benchmarks/run-short.sh <build folder> [time limit per executable in seconds, default 300;
#   some have a longer one of their own, below]
#
# The build must have been configured with -DKAVLO_BUILD_BENCHMARKS=ON; the executables are the
# `*Benchmarks` programs in its benchmarks/ folder.
set -uo pipefail

build=${1:?usage: run-short.sh <build folder> [seconds per executable]}
limit=${2:-300}
folder="$build/benchmarks"

mapfile -t executables < <(find "$folder" -maxdepth 1 -type f -executable -name '*Benchmarks' 2>/dev/null | sort)
if [ "${#executables[@]}" -eq 0 ]; then
    echo "run-short.sh: no benchmark executables in $folder (configure with -DKAVLO_BUILD_BENCHMARKS=ON)" >&2
    exit 1
fi

# An executable whose short run needs longer than the rest names its own limit here; a longer limit
# given on the command line wins. The breadth benchmark starts the program in workspaces of up to
# 1,000 conversations, some of whose steps take minutes in the sanitizer build.
declare -A ownLimits=([KavloBreadthBenchmarks]=2400)

export KAVLO_BENCH_SHORT=1
# The screen benchmarks draw offscreen, and the start-up benchmark starts its programs with the
# platform it is given.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

failed=()
for executable in "${executables[@]}"; do
    name=$(basename "$executable")
    allowed=${ownLimits[$name]:-$limit}
    [ "$allowed" -ge "$limit" ] || allowed=$limit
    echo "=== $name (short mode, at most ${allowed} s)"
    start=$SECONDS
    # A hang ends at the limit; one that ignores the polite signal is killed 10 seconds later.
    timeout --kill-after=10 "$allowed" "$executable"
    status=$?
    elapsed=$((SECONDS - start))
    if [ "$status" -eq 0 ]; then
        echo "=== $name finished in ${elapsed} s"
    elif [ "$status" -eq 124 ] || { [ "$status" -eq 137 ] && [ "$elapsed" -ge "$allowed" ]; }; then
        echo "=== $name FAILED: still running after ${allowed} s" >&2
        failed+=("$name")
    else
        echo "=== $name FAILED with exit status $status after ${elapsed} s" >&2
        failed+=("$name")
    fi
done

if [ "${#failed[@]}" -gt 0 ]; then
    echo "Benchmarks that did not run to their end: ${failed[*]}" >&2
    exit 1
fi
echo "All ${#executables[@]} benchmark executables ran to their end."
