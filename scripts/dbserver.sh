#!/usr/bin/env bash
# A private MariaDB server for development and tests: data under .db/ of the checkout (or the
# folder KARVEX_DB_DIR), listening on 127.0.0.1 (port KARVEX_DB_PORT, default 33306) and a unix
# socket. Its temporary files go to tmp/ there: a MariaDB start deletes every "#sql" file in its
# temporary folder, so a shared one (/tmp) would break the tables of other servers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="${KARVEX_DB_DIR:-$root/.db}"
port="${KARVEX_DB_PORT:-33306}"
sock="$dir/mysqld.sock"
pidfile="$dir/mysqld.pid"
tmp="$dir/tmp"
user=$(id -un)

running() { [ -f "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }

start() {
  if running; then status; return 0; fi
  mkdir -p "$dir" "$tmp"
  if [ ! -d "$dir/data/mysql" ]; then
    mariadb-install-db --no-defaults --user="$user" --datadir="$dir/data" --tmpdir="$tmp" \
      --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 ||
      { cat "$dir/install.log"; exit 1; }
  fi
  mariadbd --no-defaults --user="$user" --datadir="$dir/data" --tmpdir="$tmp" --port="$port" --bind-address=127.0.0.1 \
    --socket="$sock" --pid-file="$pidfile" --log-error="$dir/error.log" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --skip-name-resolve --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 \
    --max-allowed-packet=64M >/dev/null 2>&1 &
  for _ in $(seq 1 100); do
    if mariadb --no-defaults -uroot --socket="$sock" -e 'select 1' >/dev/null 2>&1; then
      status; return 0
    fi
    sleep 0.2
  done
  echo "MariaDB did not start; see $dir/error.log" >&2
  tail -20 "$dir/error.log" >&2 || true
  exit 1
}

stop() {
  if running; then
    local pid; pid=$(cat "$pidfile")
    kill "$pid"
    for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    echo "MariaDB stopped"
  else
    echo "MariaDB is not running"
  fi
}

status() {
  if running; then
    # The port the running server listens on, which may differ from KARVEX_DB_PORT of this call.
    local listening
    listening=$(mariadb --no-defaults -uroot --socket="$sock" -N -e 'select @@port' 2>/dev/null || echo "$port")
    echo "MariaDB is running (pid $(cat "$pidfile")) on port $listening"
    echo "  connect: mariadb --no-defaults -uroot -h127.0.0.1 -P$listening   or   mariadb --no-defaults -uroot --socket=$sock"
  else
    echo "MariaDB is not running"
    return 1
  fi
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *) echo "usage: $0 start|stop|status" >&2; exit 2 ;;
esac
