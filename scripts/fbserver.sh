#!/usr/bin/env bash
# A private Firebird 3 server for tests: its own configuration, security database,
# lock directory and port on 127.0.0.1. No systemd, no port 3050.
#   fbserver.sh start DIR    starts it (DIR/port holds the port, DIR/pid the process)
#   fbserver.sh stop DIR     stops it
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?directory}
lib=/usr/lib/x86_64-linux-gnu/firebird/3.0
# The program's database user; the password is a setting of the tests, not a secret.
user=${SIOPE_DB_USER:-FBJPDTR9}
pass=${SIOPE_DB_PASSWORD:-mowk}
sysdba_pass=${SIOPE_TEST_SYSDBA_PASSWORD:-masterkey}

stop() {
    if [[ -f $dir/pid ]]; then
        local pid; pid=$(cat "$dir/pid")
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -9 "$pid" 2>/dev/null || true
        fi
        rm -f "$dir/pid" "$dir/port"
    fi
}

free_port() {
    local p
    for _ in $(seq 200); do
        p=$(( 20000 + RANDOM % 20000 ))
        if ! (exec 3<>/dev/tcp/127.0.0.1/$p) 2>/dev/null; then echo "$p"; return; fi
    done
    echo "no free port" >&2; exit 1
}

case $cmd in
stop) stop ;;
start)
    stop
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    rm -rf "$dir/lock" "$dir/security3.fdb" "$dir"/*.fdb
    mkdir -p "$dir/lock" "$dir/data"
    for f in plugins UDF firebird.msg; do ln -sfn "$lib/$f" "$dir/$f"; done
    # Character sets: the module and its configuration side by side, as the server expects.
    rm -rf "$dir/intl"; mkdir -p "$dir/intl"
    cp "$lib/intl/libfbintl.so" "$dir/intl/libfbintl.so"
    cp /etc/firebird/3.0/fbintl.conf "$dir/intl/"
    cp /etc/firebird/3.0/plugins.conf "$dir/"
    : > "$dir/databases.conf"
    port=$(free_port)
    cat > "$dir/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
CONF
    export FIREBIRD=$dir FIREBIRD_LOCK=$dir/lock
    isql-fb -q -b <<SQL >"$dir/setup.log" 2>&1
create database '$dir/security3.fdb' user SYSDBA;
input /usr/share/firebird/3.0/security.sql;
commit;
create user SYSDBA password '$sysdba_pass' using plugin Srp;
create user $user password '$pass' using plugin Srp;
commit;
SQL
    /usr/sbin/firebird >"$dir/server.log" 2>&1 &
    echo $! > "$dir/pid"
    for _ in $(seq 100); do
        if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then echo "$port" > "$dir/port"; echo "firebird test server on 127.0.0.1/$port"; exit 0; fi
        sleep 0.1
    done
    echo "the test server did not start; see $dir/server.log" >&2
    stop; exit 1
    ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
