#!/usr/bin/env bash
# Runs the rows of a QtTest program that one engine needs:
#   engine-rows.sh sqlite <test program>       every test row but the PostgreSQL ones
#   engine-rows.sh postgresql <test program>   the PostgreSQL rows only
# A row is PostgreSQL's when its data tag names the engine ("postgresql"), as the engine rows
# of tests/support name it. So a test that needs no server runs whether or not the PostgreSQL
# test server started, and the PostgreSQL rows run under its fixture.
set -euo pipefail
engine=${1:?sqlite or postgresql}
program=${2:?test program}

listing=$("$program" -datatags) || { echo "$program -datatags failed" >&2; exit 1; }
selected=()
while IFS= read -r line; do
    # "<class> <function>" or "<class> <function> <data tag>"; a tag may hold blanks.
    rest=${line#* }
    function=${rest%% *}
    tag=""
    [ "$rest" != "$function" ] && tag=${rest#* }
    if [[ ${tag,,} == *postgresql* ]]; then
        [ "$engine" = postgresql ] || continue
    else
        [ "$engine" = sqlite ] || continue
    fi
    selected+=("$function${tag:+:$tag}")
done <<<"$listing"

if [ ${#selected[@]} -eq 0 ]; then
    echo "$program has no $engine rows" >&2
    exit 1
fi
exec "$program" "${selected[@]}"
