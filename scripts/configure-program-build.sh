#!/usr/bin/env bash
# Configures the program's build folder as `scripts/run.sh` builds it: optimised with debug
# information (RelWithDebInfo), without the tests. CI configures it too (.ci/run), so a fault in the
# configuration a reader's first command uses turns CI red.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja $(bash "$root/scripts/compiler-launcher.sh") -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKAVLO_BUILD_TESTS=OFF >/dev/null
