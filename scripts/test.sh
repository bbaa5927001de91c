#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors) and
# runs every test headless, ending with CTest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/test"
jobs=$(nproc)
# Line tables are all the sanitizers' reports need; full debug information made this build several
# times larger on disk, enough to fill a CI machine's disk.
cmake -S "$root" -B "$build" -G Ninja $(bash "$root/scripts/compiler-launcher.sh") -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKAVLO_SANITIZE=ON -DKAVLO_WERROR=ON -DKAVLO_BUILD_TESTS=ON -DKAVLO_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
# The keychain test needs a private D-Bus session with an unlocked gnome-keyring; the script
# starts one when the machine has none, so CI and a developer's desktop run the same tests.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- bash "$root/scripts/ctest-in-session.sh" "$build" "$jobs"
fi
exec bash "$root/scripts/ctest-in-session.sh" "$build" "$jobs"
