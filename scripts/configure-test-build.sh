#!/usr/bin/env bash
# Configures the tests' build folder (AddressSanitizer and UndefinedBehaviorSanitizer, the program's
# code optimised, warnings as errors, tests and benchmarks): the one configuration the test and QML
# checks share. The benchmarks are built so that their short runs show they still run to their end;
# their figures mean something only in the README's optimised build without the sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build/test}"
# Line tables are all the sanitizers' reports need; full debug information made this build several
# times larger on disk, enough to fill a CI machine's disk. The program's own code is optimised (-O1;
# the tests' own code stays at -O0, see KAVLO_PROGRAM_OPTIMISATION in cmake/KavloTarget.cmake). g++ 12
# warns that a moved std::variant "may be used uninitialized" once it inlines the move under the
# sanitizers, a known false report; at -O0 it never warned, so turning it off checks nothing less.
cmake -S "$root" -B "$build" -G Ninja $(bash "$root/scripts/compiler-launcher.sh") -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKAVLO_SANITIZE=ON -DKAVLO_WERROR=ON "-DKAVLO_PROGRAM_OPTIMISATION=-O1 -Wno-maybe-uninitialized" \
    -DKAVLO_BUILD_TESTS=ON -DKAVLO_BUILD_BENCHMARKS=ON >/dev/null
