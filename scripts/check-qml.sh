#!/usr/bin/env bash
# Fails when qmllint finds a fault in a tracked QML file: an unknown type, property, signal or
# handler, a type mismatch, a missing required property, a broken alias, a deprecated or unresolved
# import. qmllint reads each module's type description (its C++ types, from the build), so the
# script first builds the type registrations in the build folder (the tests' one unless given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build/test}"
qmllint=/usr/lib/qt6/bin/qmllint
if [ ! -x "$qmllint" ]; then
    echo "qmllint is missing: run scripts/setup.sh (package qt6-declarative-dev-tools)." >&2
    exit 1
fi

bash "$root/scripts/configure-test-build.sh" "$build"
cmake --build "$build" --target all_qmltyperegistrations >/dev/null

cd "$root"
# The list is read by an assignment, so a git that fails (no repository here) stops the script
# instead of leaving an empty list that would pass without checking anything.
list=$(git ls-files '*.qml')
mapfile -t files <<<"$list"
if [ -z "$list" ]; then
    echo "check-qml.sh: no tracked QML files under $root; nothing was checked." >&2
    exit 1
fi
# Every category qmllint knows is an error, except these, which only inform:
# - unused imports and multi-line strings are style;
# - "compiler" reports what the QML-to-C++ compiler cannot compile (the modules build byte code);
# - "unqualified" flags every read of an enclosing file's ids from a delegate or component; Qt 6.4
#   offers only `pragma ComponentBehavior: Bound` to qualify them, and its 6.4 implementation refuses
#   to create a bound component from a Loader or a view;
# - "deferred-property-id" is a cost note about ids inside Qt Quick Controls' deferred properties.
# A line qmllint 6.4 misreads carries a `// qmllint disable <category>` comment saying why.
if ! "$qmllint" -I "$build/qml" --unused-imports info --multiline-strings info --compiler disable \
    --unqualified info --deferred-property-id info "${files[@]}"; then
    echo "qmllint found the faults above." >&2
    exit 1
fi
