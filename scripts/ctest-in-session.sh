#!/usr/bin/env bash
# Runs CTest inside a D-Bus session, with gnome-keyring unlocked when it is available.
set -euo pipefail
build=$1
jobs=$2
if command -v gnome-keyring-daemon >/dev/null; then
    # A throw-away keyring: the password only unlocks this session's in-memory login keyring.
    eval "$(echo -n kavlo-test | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
    export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
fi
cd "$build"
ctest --output-on-failure -j "$jobs"
