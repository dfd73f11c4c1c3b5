#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on a Debian machine, when missing.
# Quick when everything is there: nothing is asked of apt then. Not root, it installs through
# passwordless sudo, and says what to install by hand when it cannot.
# The fuzz targets' compiler and runtime (clang with libFuzzer) are optional: when this Debian
# has none to offer, or they cannot be installed, the build leaves the fuzz targets out and
# this script still succeeds.
# While another installation holds the package manager's lock (say the run command still
# installs when the test command starts), it waits for the lock, up to 20 minutes, and says so.
set -euo pipefail

lock_wait=1200   # seconds

required=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
          libqt6sql6-psql libpq-dev libgl-dev libcups2-dev cups-daemon fonts-liberation
          fonts-urw-base35 postgresql)

installed() {
    [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

fuzz_runtime_present() {
    command -v clang++ >/dev/null 2>&1 || return 1
    local dir
    dir=$(clang++ --print-runtime-dir 2>/dev/null) || return 1
    [ -f "$dir/libclang_rt.fuzzer-$(uname -m).a" ] || [ -f "$dir/libclang_rt.fuzzer.a" ]
}

missing=()
for p in "${required[@]}"; do
    installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ] && fuzz_runtime_present; then
    exit 0
fi

as_root=()
if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
        as_root=(sudo -n)
    else
        if [ ${#missing[@]} -gt 0 ]; then
            echo "deps.sh: these Debian packages are missing: ${missing[*]}" >&2
            echo "deps.sh: installing them needs root, and sudo cannot run here without a" \
                 "password. Install them as root:" >&2
            echo "    apt-get install ${missing[*]}" >&2
            exit 1
        fi
        echo "deps.sh: no clang with its libFuzzer runtime, and no root to install them; the" \
             "fuzz targets are left out of the build."
        exit 0
    fi
fi

waiting_note() {
    echo "deps.sh: another package installation holds the package manager's lock; waiting" \
         "for it to finish (up to $lock_wait seconds)"
}

# apt-get waits for the lock itself (DPkg::Lock::Timeout); of its output only the note that it
# waits is shown, once.
apt_install() {
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q \
        --no-install-recommends -o DPkg::Lock::Timeout="$lock_wait" "$@" |
        while IFS= read -r line; do
            if [[ $line == "Waiting for cache lock"* && -z ${noted:-} ]]; then
                waiting_note
                noted=1
            fi
        done
}

# The update takes the package lists' lock, which apt-get does not wait for: an update that
# finds it held is tried again until the same time is up.
apt_update() {
    local waited=0 errors
    while ! errors=$("${as_root[@]}" apt-get update -qq -o DPkg::Lock::Timeout="$lock_wait" \
                         2>&1 >/dev/null); do
        if [[ $errors != *"Could not get lock"* ]] || [ "$waited" -ge "$lock_wait" ]; then
            printf '%s\n' "$errors" >&2
            return 1
        fi
        [ "$waited" -gt 0 ] || waiting_note
        sleep 5
        waited=$((waited + 5))
    done
    [ -z "$errors" ] || printf '%s\n' "$errors" >&2
}

# A package this Debian offers (apt knows a version to install).
offered() {
    local candidate
    candidate=$(apt-cache policy "$1" 2>/dev/null | awk '/Candidate:/ { print $2 }')
    [ -n "$candidate" ] && [ "$candidate" != "(none)" ]
}

if ! apt_update; then
    if [ ${#missing[@]} -gt 0 ]; then
        echo "deps.sh: apt-get update failed; cannot install ${missing[*]}" >&2
        exit 1
    fi
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt_install "${missing[@]}"
fi

if ! fuzz_runtime_present; then
    if ! command -v clang++ >/dev/null 2>&1 && offered clang; then
        echo "Installing clang for the fuzz targets"
        apt_install clang || true
    fi
    # The runtime of the clang that is there: the package of this Debian's default clang, else
    # the one named for the installed clang's version.
    major=$(clang++ -dumpversion 2>/dev/null | cut -d. -f1 || true)
    done_fuzz=""
    for p in libclang-rt-dev ${major:+libclang-rt-$major-dev}; do
        if offered "$p"; then
            echo "Installing the libFuzzer runtime: $p"
            apt_install "$p" && fuzz_runtime_present && { done_fuzz=1; break; }
        fi
    done
    if [ -z "$done_fuzz" ]; then
        echo "deps.sh: no libFuzzer runtime for clang ${major:-?} on this Debian; the fuzz" \
             "targets are left out of the build."
    fi
fi
