#!/usr/bin/env bash
# Sets up, builds and launches Kavlo (preview mode, on the embedded demo data, unless configured).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja $(bash "$root/scripts/compiler-launcher.sh") -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVLO_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target kavlo
exec "$root/build/release/KavloApp/kavlo" "$@"
