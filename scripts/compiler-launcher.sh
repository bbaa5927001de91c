#!/usr/bin/env bash
# Prints the CMake option that puts ccache in front of the compiler when it is installed, so a
# rebuild in another work tree or a fresh clone reuses earlier compilations.
if command -v ccache >/dev/null; then
    echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
