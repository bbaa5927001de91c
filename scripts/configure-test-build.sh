#!/usr/bin/env bash
# Configures the tests' build folder (Debug, AddressSanitizer and UndefinedBehaviorSanitizer,
# warnings as errors, tests): the one configuration the test and QML checks share. The benchmarks
# are left out: their numbers mean something only in an optimised build, which builds them (see README).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build/test}"
# Line tables are all the sanitizers' reports need; full debug information made this build several
# times larger on disk, enough to fill a CI machine's disk.
cmake -S "$root" -B "$build" -G Ninja $(bash "$root/scripts/compiler-launcher.sh") -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKAVLO_SANITIZE=ON -DKAVLO_WERROR=ON -DKAVLO_BUILD_TESTS=ON -DKAVLO_BUILD_BENCHMARKS=OFF >/dev/null
