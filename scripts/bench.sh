#!/usr/bin/env bash
# The benchmark command: installs what is missing, builds, starts a throw-away PostgreSQL
# server on a free port of the loopback, and times the cells' operator actions on SQLite and
# PostgreSQL at the chosen scale. Results go to bench-results/ (one table per engine and
# scale).
#   scripts/bench.sh [small|medium|large|--large] [more floortracker-bench options]
set -euo pipefail
cd "$(dirname "$0")/.."

scale=medium
if [ $# -gt 0 ]; then
    case "$1" in
    small|medium|large) scale=$1; shift ;;
    --large) scale=large; shift ;;
    esac
fi

scripts/deps.sh
# Figures come from an optimised build of their own, beside the everyday one.
if [ ! -f build-release/build.ninja ]; then
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build-release -j"$(nproc)" --target floortracker-bench

pgdir="$PWD/build-release/bench-pg"
stop_pg() { scripts/pgtest.sh stop "$pgdir" || true; }
trap stop_pg EXIT
# Unlike the tests' server, this one flushes every commit to disk, as a plant's server does.
FLOORTRACKER_PG_FSYNC=on scripts/pgtest.sh start "$pgdir"
port=$(scripts/pgtest.sh port "$pgdir")

# The screens are painted off screen on a station screen of FLOORTRACKER_BENCH_SCREEN pixels
# (1024x768 unless set; the stations have 1024x768 up to 1920x1080).
screen=${FLOORTRACKER_BENCH_SCREEN:-1024x768}
screenconfig="$PWD/build-release/bench-screen.json"
printf '{ "screens": [ { "name": "station", "x": 0, "y": 0, "width": %s, "height": %s } ] }\n' \
    "${screen%x*}" "${screen#*x}" >"$screenconfig"

QT_QPA_PLATFORM="offscreen:configfile=$screenconfig" build-release/bench/floortracker-bench \
    --scale "$scale" --engine both --pg-host 127.0.0.1 --pg-port "$port" \
    --work "$PWD/build-release/bench-work" --out "$PWD/bench-results" "$@" </dev/null
