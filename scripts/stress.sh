#!/usr/bin/env bash
# The full many-stations suite: installs what is missing and builds as scripts/test.sh does,
# then runs the stress tests at full size and prints their figures:
#   12 stations of every kind (loading, unloading, stock, rework, assembly, final inspection)
#   and the stations beside the line (two batch planners, the expedite board) x 2000 actions
#   on one line, on PostgreSQL and on one SQLite file;
#   100 kills (SIGKILL) of a working station of each kind in turn per engine, next to the
#   others, four in five of them inside one of the station's writes;
#   the bad-input table through every entry point; a minute of fuzzing per fuzz target.
# Sizes can be changed with FLOORTRACKER_STRESS_STATIONS, FLOORTRACKER_STRESS_ACTIONS,
# FLOORTRACKER_STRESS_KILLS and FLOORTRACKER_FUZZ_SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh

export FLOORTRACKER_STRESS_STATIONS=${FLOORTRACKER_STRESS_STATIONS:-12}
export FLOORTRACKER_STRESS_ACTIONS=${FLOORTRACKER_STRESS_ACTIONS:-2000}
export FLOORTRACKER_STRESS_KILLS=${FLOORTRACKER_STRESS_KILLS:-100}
export FLOORTRACKER_FUZZ_SECONDS=${FLOORTRACKER_FUZZ_SECONDS:-60}
export FLOORTRACKER_STRESS_FIGURES="$PWD/build/stress-figures.txt"
: > "$FLOORTRACKER_STRESS_FIGURES"

cd build
status=0
# One test at a time, so the stations of one run have the machine to themselves.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -R '^stress_' </dev/null || status=$?

# libFuzzer's own counts, from the test log.
awk '/Testing: stress_fuzz_/ { target = $NF }
     /stat::number_of_executed_units/ && target != "" {
         printf "fuzzing %s: %s inputs run\n", target, $2 }
     /stat::new_units_added/ && target != "" {
         printf "fuzzing %s: %s new inputs kept\n", target, $2; target = "" }' \
    Testing/Temporary/LastTest.log >> "$FLOORTRACKER_STRESS_FIGURES" || true

echo
echo "== Figures ($(nproc) cores) =="
cat "$FLOORTRACKER_STRESS_FIGURES"
exit "$status"
