#!/usr/bin/env bash
# Configures and builds into build/ (the program folder is build/bin); arguments name the targets
# to build (all when none). CMAKE_BUILD_PARALLEL_LEVEL sets the number of jobs (default: one per
# core); KARVEX_WERROR=ON|OFF turns warnings as errors on or off.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KARVEX_BUILD_DIR:-$root/build}"
# ccache can reuse compilations that include the precompiled header only with these.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
options=()
[ -n "${KARVEX_WERROR:-}" ] && options+=("-DKARVEX_WERROR=$KARVEX_WERROR")
if [ ! -f "$build/build.ninja" ] || [ ${#options[@]} -gt 0 ]; then
  cmake -S "$root" -B "$build" -G Ninja ${options[@]+"${options[@]}"}
fi
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
if [ $# -gt 0 ]; then
  cmake --build "$build" -j"$jobs" --target "$@"
else
  cmake --build "$build" -j"$jobs"
fi
