#!/usr/bin/env bash
# Checks the README's build commands besides its test command, as a reader would run them: the
# program's build that `scripts/run.sh` makes, and the benchmark build, read from the README itself.
# Each is configured as written, in a folder of its own, and its whole build planned (a dry run):
# a fault of a configuration (a missing function or file, a target that cannot be built) fails here.
# They compile nothing: the test build compiles the same sources, optimised and under the sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The program, as `scripts/run.sh` configures and builds it.
bash scripts/configure-program-build.sh "$scratch/release"
cmake --build "$scratch/release" --target kavlo -- -n >/dev/null

# The benchmark build: the README's command that configures `build/bench` and builds it, with the
# folder moved to the scratch one and the build step planned rather than run.
command=$(grep -o '`cmake -S \. -B build/bench [^`]*`' README.md | head -n 1 | tr -d '`')
configure=${command%% && *}
build=${command#* && }
if [ -z "$command" ] || [ "$configure" = "$command" ] || [ "$build" != "cmake --build build/bench" ]; then
    echo "check-build-commands.sh: the README's benchmark build is not 'cmake -S . -B build/bench ... && cmake --build build/bench'; update this check with it" >&2
    exit 1
fi
${configure//build\/bench/$scratch/bench} >/dev/null
cmake --build "$scratch/bench" -- -n >/dev/null
echo "The README's program and benchmark builds configure, and their builds are planned."
