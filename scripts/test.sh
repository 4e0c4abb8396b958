#!/usr/bin/env bash
# Installs what is missing, builds, starts the private MariaDB and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KARVEX_BUILD_DIR:-$root/build}"
"$root/scripts/deps.sh"
# The tests are built and run with warnings as errors unless told otherwise.
KARVEX_WERROR="${KARVEX_WERROR:-ON}" KARVEX_BUILD_DIR="$build" "$root/scripts/build.sh"
export KARVEX_TEST_DB_PORT="${KARVEX_TEST_DB_PORT:-${KARVEX_DB_PORT:-33306}}"
started=0
if ! "$root/scripts/dbserver.sh" status >/dev/null 2>&1; then
  "$root/scripts/dbserver.sh" start
  started=1
fi
set +e
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j"$(nproc)" "$@")
rc=$?
set -e
[ $started -eq 1 ] && "$root/scripts/dbserver.sh" stop
exit $rc
