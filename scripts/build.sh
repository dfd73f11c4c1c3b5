#!/usr/bin/env bash
# Configures (once) and builds into ./build, or into FLOORTRACKER_BUILD_DIR when set: every
# target (the program, the tests and the tools), or only the targets named as arguments. It
# builds on every core, or on as many jobs as CMAKE_BUILD_PARALLEL_LEVEL says.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FLOORTRACKER_BUILD_DIR:-build}
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if [ $# -gt 0 ]; then
    cmake --build "$build" -j"$jobs" --target "$@"
else
    cmake --build "$build" -j"$jobs"
fi
