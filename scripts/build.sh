#!/usr/bin/env bash
# Configures and builds into build/ (the program folder is build/bin); arguments name the targets
# to build (all when none).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KARVEX_BUILD_DIR:-$root/build}"
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja
if [ $# -gt 0 ]; then
  cmake --build "$build" -j"$(nproc)" --target "$@"
else
  cmake --build "$build" -j"$(nproc)"
fi
