#!/usr/bin/env bash
# Runs ctest in the build folder given first (further arguments go to ctest) against the private
# MariaDB: a server that already answers on the port is used, also one started from another
# checkout; otherwise scripts/dbserver.sh starts one here and stops it afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$1"
shift
export KARVEX_TEST_DB_PORT="${KARVEX_TEST_DB_PORT:-${KARVEX_DB_PORT:-33306}}"
started=0
if ! mariadb --no-defaults -u"${KARVEX_TEST_DB_USER:-root}" ${KARVEX_TEST_DB_PASSWORD:+-p"$KARVEX_TEST_DB_PASSWORD"} \
     -h"${KARVEX_TEST_DB_HOST:-127.0.0.1}" -P"$KARVEX_TEST_DB_PORT" -e 'select 1' >/dev/null 2>&1; then
  KARVEX_DB_PORT="$KARVEX_TEST_DB_PORT" "$root/scripts/dbserver.sh" start
  started=1
fi
set +e
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@")
rc=$?
set -e
[ $started -eq 1 ] && "$root/scripts/dbserver.sh" stop
exit $rc
