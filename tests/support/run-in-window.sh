#!/usr/bin/env bash
# Runs a test the way a user's desktop draws Kavlo: in a private X server (Xvfb with GLX, so Mesa's
# OpenGL renders), through Qt's xcb platform and the threaded render loop, rather than the offscreen
# platform's software renderer on the GUI thread. CTest runs the `window` tests through it:
#
#   tests/support/run-in-window.sh COMMAND [ARG...]
#
# Each run has its own display (Xvfb picks a free number), so tests run in parallel. No window
# manager is needed: Qt places, sizes and focuses its window itself on a bare X server.
set -uo pipefail
if [ $# -lt 1 ]; then
    echo "usage: run-in-window.sh COMMAND [ARG...]" >&2
    exit 2
fi
if ! command -v Xvfb >/dev/null; then
    echo "run-in-window: Xvfb is missing; bash scripts/setup.sh installs it" >&2
    exit 1
fi

workdir=$(mktemp -d)
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT

# -displayfd writes the chosen display number once the server accepts clients.
Xvfb -displayfd 3 -screen 0 1400x900x24 +extension GLX -nolisten tcp 3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 200); do
    [ -s "$workdir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$workdir/display" ]; then
    echo "run-in-window: Xvfb did not start" >&2
    cat "$workdir/xvfb.log" >&2
    exit 1
fi

export DISPLAY=":$(head -n1 "$workdir/display")"
export QT_QPA_PLATFORM=xcb
export QSG_RENDER_LOOP=threaded
export QSG_RHI_BACKEND=opengl
# Mesa's software OpenGL (llvmpipe): the same pictures on every machine, no GPU needed.
export LIBGL_ALWAYS_SOFTWARE=1
# llvmpipe draws a frame on the thread that asks for it (Qt's render thread) rather than on a pool of
# its own, one thread per core of the machine whatever the process may run on. CTest runs several
# window tests at once, so the pool's threads only contend with each other: drawing in place costs a
# quarter less processor time per frame, and a loaded two-core machine finishes the tests sooner.
export LP_NUM_THREADS=0
export XDG_RUNTIME_DIR="$workdir/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QUICK_BACKEND

"$@"

status=$?
exit $status
