#!/usr/bin/env bash
# Rewrites KavloApp/startup-functions.txt: the program's own functions that run from its start to
# its first frame showing the loaded workspace (preview backend, offscreen, the start-up probe that
# the start-up benchmark reads), one mangled name a line, in the order the profile first names them,
# followed by the compiled data of the QML documents start-up loads (qmlcachegen's `qmlData`, one
# variable per document). An optimised link lays these out next to each other (see
# KavloApp/CMakeLists.txt), so start-up maps a compact run of the program's code and data instead of
# pages all over it.
#
#   bash scripts/update-startup-functions.sh <optimised build folder, e.g. build/release>
#
# Needs valgrind. Run it after changes to what start-up does; a stale list costs memory only: names
# that no longer exist are skipped, and functions missing from it are laid out with the rest.
set -euo pipefail

build=${1:?usage: update-startup-functions.sh <optimised build folder>}
program="$build/KavloApp/kavlo"
root=$(cd "$(dirname "$0")/.." && pwd)
list="$root/KavloApp/startup-functions.txt"
[ -x "$program" ] || { echo "update-startup-functions.sh: no program at $program" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Stops by itself once the loaded workspace is drawn.
QT_QPA_PLATFORM=offscreen KAVLO_STARTUP_PROBE=1 KAVLO_INSTANCE_SOCKET="kavlo-startup-functions-$$" \
    timeout 900 valgrind --tool=callgrind --callgrind-out-file="$work/profile" --dump-instr=no \
    --compress-strings=no --compress-pos=no --demangle=no "$program" >"$work/output" 2>"$work/log"
grep -q '^workspace-shown$' "$work/output" || {
    echo "update-startup-functions.sh: the program did not show its loaded workspace" >&2
    exit 1
}

# The profile names each function's object before it ("ob=" line, then "fn=" lines); callgrind
# marks a recursive call's frames with a quote and a number, which is no part of the name.
awk -v program="$(readlink -f "$program")" '
    /^ob=/ { object = substr($0, 4); next }
    /^fn=/ {
        if (object != program) next
        name = substr($0, 4)
        sub(/\x27[0-9]+$/, "", name)
        if (name ~ /^\(/ || seen[name]++) next
        print name
    }
' "$work/profile" >"$list"

functions=$(wc -l <"$list")

# The documents start-up loads, as the QML engine names them while it resolves their types: a second
# run, at full speed, with the import log on. Each document's compiled data is the variable
# QmlCacheGeneratedCode::_qt_qml_<its path under qrc:/qt/qml, "/" and "." as "_">::qmlData.
QT_QPA_PLATFORM=offscreen KAVLO_STARTUP_PROBE=1 KAVLO_INSTANCE_SOCKET="kavlo-startup-documents-$$" \
    QT_LOGGING_RULES="qt.qml.import=true" timeout 300 "$program" >"$work/documents-output" 2>"$work/documents-log"
grep -q '^workspace-shown$' "$work/documents-output" || {
    echo "update-startup-functions.sh: the program did not show its loaded workspace with the import log on" >&2
    exit 1
}
grep -o 'qrc:/qt/qml/[A-Za-z0-9_/.]*\.qml' "$work/documents-log" | sort -u \
    | sed -e 's|^qrc:/qt/qml/||' -e 's|[/.]|_|g' -e 's|^|_qt_qml_|' >"$work/documents"
nm --defined-only "$program" | awk '{ print $NF }' | grep 'QmlCacheGeneratedCode.*qmlData' >"$work/data" || true
awk 'NR == FNR { wanted[$0] = 1; next }
    { if (match($0, /_qt_qml_[A-Za-z0-9_]*_qml/) && (substr($0, RSTART, RLENGTH) in wanted)) print }
' "$work/documents" "$work/data" >>"$list"

echo "$functions functions and $(($(wc -l <"$list") - functions)) QML documents' data written to $list"
