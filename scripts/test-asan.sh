#!/usr/bin/env bash
# Builds into build-asan/ with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# the benchmarks' smoke runs included, against the private MariaDB, as scripts/test.sh does; any
# sanitizer report fails its test.
# Arguments go to ctest (e.g. -R ReportDesigner).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KARVEX_ASAN_BUILD_DIR:-$root/build-asan}"
supp="$root/tests/sanitizer"
"$root/scripts/deps.sh"
# Its own tree: the sanitizers change every object file.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARVEX_SANITIZE=ON -DKARVEX_BUILD_BENCH=ON >/dev/null
KARVEX_WERROR="${KARVEX_WERROR:-ON}" KARVEX_BUILD_DIR="$build" "$root/scripts/build.sh"

# A report stops the process with an error; the suppressions hold what lies outside the project.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

exec "$root/scripts/ctest-db.sh" "$build" "$@"
