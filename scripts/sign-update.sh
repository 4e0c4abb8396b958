#!/usr/bin/env bash
# Publishes updates for Updrift: a signed release manifest in update.cfg (OpenSSL, Ed25519).
#
#   sign-update.sh genkey <private-key.pem>   make a key pair; prints the UpdateKey line
#   sign-update.sh pubkey <private-key.pem>   prints the UpdateKey line of a key
#   sign-update.sh sign <private-key.pem> <folder> <release> <expires>
#                                             writes section [Signatur] into <folder>/update.cfg:
#                                             the release number (a whole number above the last
#                                             one published), the last day the description is
#                                             valid (YYYY-MM-DD) and, for every file listed under
#                                             a version or [Extras], its section, name, size and
#                                             SHA-256; then signs the whole file as update.cfg.sig
#                                             and prints the UpdateKey line
#
# The UpdateKey line goes into section [Installation] of "installation.cfg" in the
# configuration folder of every installation. Keep the private key off the server.
set -euo pipefail

usage() {
  sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

fail() {
  echo "sign-update.sh: $*" >&2
  exit 1
}

pubkey() {
  # The DER form of an Ed25519 public key ends with the 32 raw key bytes.
  local raw
  raw=$(openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | base64 -w0)
  echo "UpdateKey=$raw"
}

# The names Updrift accepts: letters, digits, ".", "_", "-", no leading dot, no "..".
plain() {
  [[ $1 =~ ^[A-Za-z0-9._-]{1,255}$ && $1 != .* && $1 != *..* ]]
}

# "section<TAB>name" for every file that update.cfg lists under a version of [Programm Update]
# or under [Extras], read as Updrift reads it (names of sections and keys without regard to
# case, the first of a key counts); the description without its old [Signatur] goes to $2.
listed_files() {
  awk -v out="$2" '
    function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }
    { sub(/\r$/, "") }
    /^[ \t]*\[.*\][ \t]*$/ {
      line = trim($0); section = tolower(trim(substr(line, 2, length(line) - 2)))
      skip = (section == "signatur")
      if (!skip) print > out
      next
    }
    skip { next }
    { print > out }
    /^[ \t]*[;#]/ || index($0, "=") == 0 { next }
    {
      key = tolower(trim(substr($0, 1, index($0, "=") - 1)))
      value = trim(substr($0, index($0, "=") + 1))
      if ((section, key) in seen) next
      seen[section, key] = 1
      if (section == "programm update") versions[++nversions] = value
      else names[section, ++count[section]] = value
    }
    END {
      for (i = 1; i <= nversions; i++) {
        v = versions[i]; lv = tolower(v)
        if (lv in done) continue
        done[lv] = 1
        for (j = 1; j <= count[lv]; j++) print v "\t" names[lv, j]
      }
      for (j = 1; j <= count["extras"]; j++) print "Extras\t" names["extras", j]
    }' "$1"
}

sign() {
  local key=$1 folder=$2 release=$3 expires=$4
  [ -d "$folder" ] || fail "$folder is no folder"
  [ -f "$folder/update.cfg" ] || fail "$folder holds no update.cfg"
  [[ $release =~ ^[1-9][0-9]{0,17}$ ]] || fail "the release number must be a whole number above 0"
  [[ $expires =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] && date -d "$expires" >/dev/null 2>&1 \
    || fail "the expiry date must be a date as YYYY-MM-DD"

  body=$(mktemp "$folder/.update.cfg.XXXXXX")
  manifest=$(mktemp)
  trap 'rm -f "$body" "$body.new" "$manifest"' EXIT
  printf 'Release=%s\nExpires=%s\n' "$release" "$expires" >"$manifest"
  local n=0 section name size sha
  declare -A entered=()
  while IFS=$'\t' read -r section name; do
    if ! plain "$section" || ! plain "$name"; then
      echo "sign-update.sh: skipped \"$name\" of [$section]: Updrift refuses such names" >&2
      continue
    fi
    [ -z "${entered[$section/$name]:-}" ] || continue
    entered[$section/$name]=1
    [ -f "$folder/$name" ] || fail "update.cfg lists $name under [$section], but $folder/$name is missing"
    size=$(stat -c %s "$folder/$name")
    sha=$(sha256sum "$folder/$name" | cut -c1-64)
    n=$((n + 1))
    printf 'File_%d=%s %s %s %s\n' "$n" "$section" "$name" "$size" "$sha" >>"$manifest"
  done < <(listed_files "$folder/update.cfg" "$body")

  # The description as it was, without trailing blank lines, then the manifest.
  {
    sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' "$body"
    printf '\n[Signatur]\n'
    cat "$manifest"
  } >"$body.new"
  mv "$body.new" "$folder/update.cfg"
  openssl pkeyutl -sign -rawin -inkey "$key" -in "$folder/update.cfg" -out "$folder/update.cfg.sig" \
    || { rm -f "$folder/update.cfg.sig"; exit 1; }
  echo "signed update.cfg in $folder: release $release, valid until $expires, $n file(s)" >&2
  pubkey "$key"
}

[ $# -ge 2 ] || usage
command=$1
key=$2

case "$command" in
  genkey)
    [ $# -eq 2 ] || usage
    [ ! -e "$key" ] || fail "$key exists; not overwritten"
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$key")
    pubkey "$key"
    ;;
  pubkey)
    [ $# -eq 2 ] || usage
    pubkey "$key"
    ;;
  sign)
    [ $# -eq 5 ] || usage
    sign "$key" "$3" "$4" "$5"
    ;;
  *)
    usage
    ;;
esac
