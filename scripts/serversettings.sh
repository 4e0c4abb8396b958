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
# Both files hold secrets: whatever this script creates is owner-only from the start.
umask 077
# Puts a file in place under a temporary name of the target folder (mktemp makes it 0600), so the
# target is replaced whole and owner-only, whatever mode an older one had.
place() {
  local tmp
  tmp=$(mktemp "$inc/.$2.XXXXXX")
  cat "$1" > "$tmp"
  mv -f "$tmp" "$inc/$2"
}
# The file is made with the folder's own pass phrases, so equal settings give equal bytes.
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
[ -f "$inc/installation.cfg" ] && cp -p "$inc/installation.cfg" "$fresh/"
"$tool" "$fresh" 127.0.0.1 "$port" karvex karvex karvex
cmp -s "$fresh/installation.cfg" "$inc/installation.cfg" 2>/dev/null || place "$fresh/installation.cfg" installation.cfg
if ! cmp -s "$fresh/dbdmod.src" "$inc/dbdmod.src" 2>/dev/null; then
  place "$fresh/dbdmod.src" dbdmod.src
  echo "Server settings (port $port) written to $inc/dbdmod.src"
fi
# Older copies may have been made wider; the program narrows them too, at its start.
chmod go-rwx "$inc/installation.cfg" "$inc/dbdmod.src"
