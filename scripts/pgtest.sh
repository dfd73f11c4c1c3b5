#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests and the benchmark, on the loopback only.
#   pgtest.sh start <state folder> [port]   starts a new server (on a free port when none given)
#   pgtest.sh port  <state folder>          prints its port
#   pgtest.sh run   <state folder> <command...>
#                                           runs the command with FLOORTRACKER_PG_HOST and
#                                           FLOORTRACKER_PG_PORT naming the server
#   pgtest.sh pause <state folder>          stops it and keeps its data (a server that is down)
#   pgtest.sh resume <state folder>         starts the paused server again, on its port
#   pgtest.sh stop  <state folder>          stops it and removes its data
# The server's data lives in a new folder under /tmp, which the server's user can reach
# wherever the checkout is; the state folder (in the build folder) only records where, and
# its port. A server that the same state folder started before is stopped at the next start.
# As root the server runs as the unprivileged "nobody", as PostgreSQL requires.
# The tests' server does not flush to disk (fsync=off); FLOORTRACKER_PG_FSYNC=on makes it
# flush as a plant's server does.
set -euo pipefail
cmd=${1:?start, port, run or stop}
state=${2:?state folder}
record="$state/server"

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

# Runs a command as the owner of the server's folder `dir`.
as_owner() {
    if [ "$(id -u)" = 0 ]; then
        (cd "$dir" && runuser -u "$(stat -c %U "$dir")" -- "$@")
    else
        (cd "$dir" && "$@")
    fi
}

# The recorded server: sets `dir` and `port` (0 until it has started); false when there is
# none.
read_record() {
    [ -f "$record" ] || return 1
    { read -r dir && read -r port; } <"$record" || return 1
    # Only a folder this script made is ever removed.
    case "$dir" in
    /tmp/floortracker-pg.*) [ -d "$dir" ] ;;
    *) return 1 ;;
    esac
}

# The recorded server, once it has started; says so when there is none.
started() {
    if read_record && [ "$port" != 0 ]; then
        return 0
    fi
    echo "pgtest.sh: no server started in $state" >&2
    return 1
}

stop_recorded() {
    if read_record; then
        if [ -f "$dir/data/postmaster.pid" ]; then
            as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast stop >/dev/null 2>&1 \
                || as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 \
                || true
        fi
        rm -rf "$dir"
    fi
    rm -f "$record"
}

# Starts the server of `dir` on port $1: 0 when it runs, 2 when the port is taken.
start_on() {
    local options="-c listen_addresses=127.0.0.1 -p $1 -k $dir -c max_connections=200"
    [ "${FLOORTRACKER_PG_FSYNC:-off}" = on ] || options+=" -c fsync=off"
    rm -f "$dir/server.log"
    if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 -o "$options" \
        start >/dev/null 2>&1; then
        return 0
    fi
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    grep -q "Address already in use" "$dir/server.log" && return 2
    cat "$dir/server.log" >&2
    return 1
}

case "$cmd" in
start)
    [ -x "$bindir/initdb" ] \
        || { echo "PostgreSQL server binaries not found (install postgresql)" >&2; exit 1; }
    mkdir -p "$state"
    stop_recorded
    dir=$(mktemp -d /tmp/floortracker-pg.XXXXXX)
    if [ "$(id -u)" = 0 ]; then
        id nobody >/dev/null 2>&1 \
            || { echo "pgtest.sh: as root the server runs as \"nobody\", which is missing" >&2
                 rm -rf "$dir"; exit 1; }
        chown nobody "$dir"
    fi
    port=${3:-}
    # Recorded at once, so that a stop finds the folder even if the start fails half way.
    printf '%s\n%s\n' "$dir" "${port:-0}" >"$record"
    as_owner "$bindir/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 \
        --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; stop_recorded; exit 1; }
    status=0
    if [ -n "$port" ]; then
        start_on "$port" || status=$?
        [ "$status" = 2 ] && echo "pgtest.sh: port $port is taken" >&2
    else
        # A port outside the range the system hands out for outgoing connections; another
        # server may take one between the choice and the start, so a taken one is tried again.
        for _ in $(seq 20); do
            port=$((20000 + RANDOM % 12000))
            status=0
            start_on "$port" || status=$?
            [ "$status" = 2 ] || break
        done
        [ "$status" = 2 ] && echo "pgtest.sh: no free port found" >&2
    fi
    if [ "$status" != 0 ]; then
        stop_recorded
        exit 1
    fi
    printf '%s\n%s\n' "$dir" "$port" >"$record"
    echo "PostgreSQL test server on 127.0.0.1:$port (data in $dir)"
    ;;
port)
    started || exit 1
    echo "$port"
    ;;
run)
    shift 2
    started || exit 1
    export FLOORTRACKER_PG_HOST=127.0.0.1 FLOORTRACKER_PG_PORT=$port
    exec "$@"
    ;;
pause)
    started || exit 1
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
resume)
    started || exit 1
    status=0
    start_on "$port" || status=$?
    [ "$status" = 2 ] && echo "pgtest.sh: port $port is taken" >&2
    exit "$status"
    ;;
stop)
    stop_recorded
    ;;
*)
    echo "usage: $0 start|port|run|pause|resume|stop <state folder> [port | command...]" >&2
    exit 2 ;;
esac
