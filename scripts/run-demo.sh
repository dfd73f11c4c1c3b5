#!/usr/bin/env bash
# The run command: installs what is missing, builds the program and the demo tool, prepares the
# demo station for the user who runs it and starts a cell of it: the loading cell, or the cell
# that the first word names (load, unload, status, mezzanine, assy, greenspot, expedite), or
# with "planner" (also "--planner") the batch planner on the demo's plan folder. Other words
# after it go to the program. FLOORTRACKER_DEMO_RESET=1 makes the demo station afresh.
set -euo pipefail
cd "$(dirname "$0")/.."

# The program shows its screens on a desktop; without one it could not start.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run-demo.sh: there is no display to show the program on (DISPLAY is not set)." >&2
    echo "run-demo.sh: on a machine without a desktop, see \"Run it\" in README.md." >&2
    exit 1
fi

scripts/deps.sh

# The demo tool knows the cells' words and refuses any other; a first word with a dash goes to
# the loading cell's program, as before there were words.
cell=load
case "${1:-}" in
    --planner) cell=planner; shift ;;
    "" | -*) ;;
    *) cell=$1; shift ;;
esac
program=floortracker
if [ "$cell" = planner ]; then
    program=floortracker-batchplanner
fi

# The station's settings folder is named by the signed-on user (USERNAME, else USER).
if [ -z "${USERNAME:-}" ] && [ -z "${USER:-}" ]; then
    USER=$(id -un)
    export USER
fi

# Whether this user may write in a folder: the folder when it is there, else the folder it
# would be made in.
may_write() {
    local dir=$1
    while [ ! -e "$dir" ]; do
        dir=$(dirname "$dir")
    done
    [ -d "$dir" ] && [ -w "$dir" ]
}

# A station this user can work in: its folders (each cell's settings folders too), and the
# database file when it is there.
station_usable() {
    local station=$1 folder
    for folder in "$station" "$station/cells" "$station/db" "$station/labels" \
                  "$station"/*/cells; do
        may_write "$folder" || return 1
    done
    [ ! -e "$station/db/trelm_sf.db" ] || [ -w "$station/db/trelm_sf.db" ]
}

# The build and the demo station go in this folder; a user who may not write here (another
# user's copy) gets them in their own cache and data folders.
build="$PWD/build"
may_write "$build" || build="${XDG_CACHE_HOME:-$HOME/.cache}/floortracker/build"
station="$PWD/demo-station"
station_usable "$station" || station="${XDG_DATA_HOME:-$HOME/.local/share}/floortracker/demo-station"

# Only what starts the program: the tests, the benchmark and the fuzz targets are left out.
FLOORTRACKER_BUILD_DIR="$build" scripts/build.sh "$program" floortracker-demo

if [ "${FLOORTRACKER_DEMO_RESET:-0}" = 1 ]; then
    rm -rf "$station"
fi
# Made once; each user who runs it gets a settings folder of their own in each cell.
"$build/tools/floortracker-demo" "$station" "$cell"
# The loading cell and the planner work in the station folder, every other cell in the folder
# named by its word.
case "$cell" in
    load | planner) cd "$station" ;;
    *) cd "$station/$cell" ;;
esac
# The planner finds its plan through "C:\paintdrive.txt", kept in the demo's own drive folder.
if [ "$program" = floortracker-batchplanner ]; then
    export FLOORTRACKER_DRIVE_ROOT="$station/drive"
fi
exec "$build/src/$program" "$@"
