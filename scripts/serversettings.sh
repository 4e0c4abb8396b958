#!/usr/bin/env bash
# Writes the private server's settings ("dbdmod.src") into a configuration folder when the file is
# missing or holds another server, port or account.
#   serversettings.sh <configuration folder> <port>   (KARVEX_BUILD_DIR: where tools/make_dbdmod is)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${KARVEX_BUILD_DIR:-$root/build}"
inc="$1"
port="$2"
tool="$build/tools/make_dbdmod"
mkdir -p "$inc"
# The file is made with the folder's own pass phrases, so equal settings give equal bytes.
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
[ -f "$inc/installation.cfg" ] && cp -p "$inc/installation.cfg" "$fresh/"
"$tool" "$fresh" 127.0.0.1 "$port" karvex karvex karvex
cmp -s "$fresh/installation.cfg" "$inc/installation.cfg" 2>/dev/null || cp -p "$fresh/installation.cfg" "$inc/"
if ! cmp -s "$fresh/dbdmod.src" "$inc/dbdmod.src" 2>/dev/null; then
  cp "$fresh/dbdmod.src" "$inc/dbdmod.src"
  echo "Server settings (port $port) written to $inc/dbdmod.src"
fi
