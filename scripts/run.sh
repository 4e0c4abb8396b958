#!/usr/bin/env bash
# Installs what is missing, builds, starts the private MariaDB, creates the database "karvex"
# and its user when missing, then starts the program. Arguments go to the program (e.g. lang=en).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KARVEX_BUILD_DIR:-$root/build}"
port="${KARVEX_DB_PORT:-33306}"
"$root/scripts/deps.sh"
# Only what runs: the program, the update tool and the settings tool (no tests, no benchmarks).
KARVEX_BUILD_DIR="$build" "$root/scripts/build.sh" Karvex-Tool Updrift make_dbdmod
"$root/scripts/dbserver.sh" start
sql() { mariadb --no-defaults -uroot --socket="$root/.db/mysqld.sock" "$@"; }
if [ -z "$(sql -N -e "show databases like 'karvex'")" ]; then
  sql -e "create database karvex character set utf8mb4 collate utf8mb4_unicode_ci"
  sql karvex < "$root/db/schema.sql"
  echo "Database karvex created"
fi
sql -e "create user if not exists 'karvex'@'127.0.0.1' identified by 'karvex';
        create user if not exists 'karvex'@'localhost' identified by 'karvex';
        grant all on karvex.* to 'karvex'@'127.0.0.1';
        grant all on karvex.* to 'karvex'@'localhost'"
# Supply the private server's settings the way an installation does, as the encrypted "dbdmod.src"
# in the configuration folder (with "installation.cfg" made first when missing), again whenever the
# port or account changed. The program's own first-start questions (system id, site, first user)
# still follow.
KARVEX_BUILD_DIR="$build" "$root/scripts/serversettings.sh" "$build/bin/inc" "$port"
export KARVEX_DB_PORT="$port"
exec "$build/bin/Karvex-Tool" "$@"
