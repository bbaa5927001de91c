#!/usr/bin/env bash
# Runs CTest inside a D-Bus session, with gnome-keyring unlocked when it is available.
#
#   scripts/ctest-in-session.sh <build folder> <cores> [further CTest options, e.g. -R or -LE]
set -euo pipefail
build=$1
jobs=$2
shift 2

secret_service_running() {
    local reply
    reply=$(dbus-send --session --dest=org.freedesktop.DBus --type=method_call --print-reply \
        /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null) || return 1
    [[ $reply == *"boolean true"* ]]
}

# Start a keyring only where none serves the session yet (a private session from scripts/test.sh),
# never beside a developer's own. It keeps its keyrings in a throw-away directory: the password
# unlocks a login keyring made for this run, whatever keyrings the home directory holds.
if command -v gnome-keyring-daemon >/dev/null && ! secret_service_running; then
    keyring_home=$(mktemp -d)
    trap 'rm -rf "$keyring_home"' EXIT
    eval "$(echo -n kavlo-test | XDG_DATA_HOME="$keyring_home" gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
    export GNOME_KEYRING_CONTROL 2>/dev/null || true
    if secret_service_running; then
        # The keychain integration test must then run for real rather than skip.
        export KAVLO_REQUIRE_SECRET_SERVICE=1
    fi
fi
cd "$build"
# Two more tests than cores: many spend part of their time waiting (on a window's frames, on loopback
# sockets between virtual-time steps), and on a two-core machine a slot per core left a core idle a
# sixth of the time with the sanitizers and two-fifths without.
ctest --output-on-failure -j "$((jobs + 2))" "$@"
