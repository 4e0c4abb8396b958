#!/usr/bin/env bash
# Installs what is missing, builds, starts the private MariaDB and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KARVEX_BUILD_DIR:-$root/build}"
"$root/scripts/deps.sh"
# The tests are built and run with warnings as errors unless told otherwise.
KARVEX_WERROR="${KARVEX_WERROR:-ON}" KARVEX_BUILD_DIR="$build" "$root/scripts/build.sh"
exec "$root/scripts/ctest-db.sh" "$build" "$@"
