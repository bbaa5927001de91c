#!/usr/bin/env bash
# Sets up, builds and launches Kavlo (preview mode, on the embedded demo data, unless configured).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/configure-program-build.sh" "$root/build/release"
cmake --build "$root/build/release" --target kavlo
exec "$root/build/release/KavloApp/kavlo" "$@"
