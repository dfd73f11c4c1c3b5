#!/usr/bin/env bash
# The run command: installs what is missing, builds, prepares the demo station (once) and
# starts the program at it. FLOORTRACKER_DEMO_RESET=1 makes the demo station afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
station="$PWD/demo-station"
if [ ! -f "$station/db/trelm_sf.db" ] || [ "${FLOORTRACKER_DEMO_RESET:-0}" = 1 ]; then
    rm -rf "$station"
    build/tools/floortracker-demo "$station"
fi
cd "$station"
exec ../build/src/floortracker "$@"
