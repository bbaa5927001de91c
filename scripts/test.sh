#!/usr/bin/env bash
# Sets up, builds (the program's code optimised, all of it and the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings as errors) and runs every test and the benchmarks' short runs
# headless, ending with CTest's summary.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/test"
jobs=$(nproc)
bash "$root/scripts/configure-test-build.sh" "$build"
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
# The keychain test needs a private D-Bus session with an unlocked gnome-keyring; the script
# starts one when the machine has none, so CI and a developer's desktop run the same tests.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- bash "$root/scripts/ctest-in-session.sh" "$build" "$jobs"
fi
exec bash "$root/scripts/ctest-in-session.sh" "$build" "$jobs"
