#!/usr/bin/env bash
# Installs every Debian 12 package Kavlo's build, tests, benchmarks and program need.
# Non-interactive and idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
    build-essential g++ cmake ninja-build pkg-config
    # LLVM's linker: links the large test executables several times faster than the default one.
    lld
    clang libclang-rt-14-dev clang-format ccache
    qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-declarative-dev qt6-tools-dev-tools
    # qmllint, which scripts/check-qml.sh runs over the QML modules.
    qt6-declarative-dev-tools
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-window qml6-module-qtquick-layouts qml6-module-qtqml-workerscript
    qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qtcore qml6-module-qtqml
    fonts-inter fonts-materialdesignicons-webfont fonts-noto-color-emoji
    qcoro-qt6-dev nlohmann-json3-dev libicu-dev qtkeychain-qt6-dev libgl-dev
    libbenchmark-dev
    dbus dbus-x11 gnome-keyring libsecret-tools
    xvfb xauth
    # The window tests: a real X window with Mesa's OpenGL, driven through XTEST.
    libgl1-mesa-dri libglx-mesa0 libxtst-dev libx11-dev
    # The screen-reader walk: the accessibility bus, and pyatspi to read the window back over it.
    at-spi2-core python3-pyatspi
    # Qt Quick's accessible item, which the design system completes with the states Qt 6.4 leaves out.
    qt6-declarative-private-dev
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
