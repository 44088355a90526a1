#!/usr/bin/env bash
# pg-test-cluster.sh start|stop FOLDER
# A throwaway PostgreSQL 15 cluster for the tests: made by initdb in FOLDER, reachable only through the
# Unix socket in FOLDER (no TCP port), trust authentication for its own user, nothing kept on disk for
# durability. "stop" ends it at once and removes FOLDER. The cluster never runs as root: under root it
# runs as the system user nobody.
set -euo pipefail

action=${1:?start or stop}
folder=${2:?cluster folder}
bin=${QUILLMERE_PG_BIN:-/usr/lib/postgresql/15/bin}
port=5432

case "$folder" in
    /tmp/quillmere-pg-*) ;;
    *) echo "refusing a cluster folder outside /tmp/quillmere-pg-*: $folder" >&2; exit 2 ;;
esac

as_cluster_user() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

stop_cluster() {
    if [ -f "$folder/data/postmaster.pid" ]; then
        as_cluster_user "$bin/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$folder"
}

case "$action" in
    start)
        # a cluster left by a run that was killed goes first
        stop_cluster
        if [ ! -x "$bin/initdb" ]; then
            echo "PostgreSQL 15 is not installed ($bin/initdb); scripts/install-deps.sh installs it" >&2
            exit 1
        fi
        mkdir -m 700 "$folder"
        [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$folder"
        if ! as_cluster_user "$bin/initdb" -D "$folder/data" -U quillmere -A trust -E UTF8 --locale=C \
                --no-sync >"$folder/initdb.log" 2>&1; then
            cat "$folder/initdb.log" >&2
            exit 1
        fi
        options="-c listen_addresses='' -c unix_socket_directories='$folder' -p $port"
        options+=" -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200"
        # the statements each page refresh sends are counted by the tests through pg_stat_statements
        options+=" -c shared_preload_libraries=pg_stat_statements"
        if ! as_cluster_user "$bin/pg_ctl" -D "$folder/data" -o "$options" -l "$folder/server.log" -w \
                -t 60 start >/dev/null; then
            cat "$folder/server.log" >&2
            exit 1
        fi
        echo "test cluster listening on $folder/.s.PGSQL.$port"
        ;;
    stop)
        stop_cluster
        ;;
    *)
        echo "unknown action: $action" >&2
        exit 2
        ;;
esac
