#!/usr/bin/env bash
# Configures (once) and builds into ./build, or into FLOORTRACKER_BUILD_DIR when set: every
# target (the program, the tests and the tools), or only the targets named as arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FLOORTRACKER_BUILD_DIR:-build}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if [ $# -gt 0 ]; then
    cmake --build "$build" -j"$(nproc)" --target "$@"
else
    cmake --build "$build" -j"$(nproc)"
fi
