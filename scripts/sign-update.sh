#!/usr/bin/env bash
# Signs update files for Updrift with an Ed25519 key (OpenSSL command line).
#
#   sign-update.sh genkey <private-key.pem>   make a key pair; prints the UpdateKey line
#   sign-update.sh pubkey <private-key.pem>   prints the UpdateKey line of a key
#   sign-update.sh sign <private-key.pem> <folder>
#                                             writes <file>.sig beside every file of the
#                                             folder (update.cfg included), then prints
#                                             the UpdateKey line (empty files are refused)
#
# The UpdateKey line goes into section [Installation] of "installation.cfg" in the
# configuration folder of every installation. Keep the private key off the server.
set -euo pipefail

usage() {
  sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

pubkey() {
  # The DER form of an Ed25519 public key ends with the 32 raw key bytes.
  local raw
  raw=$(openssl pkey -in "$1" -pubout -outform DER | tail -c 32 | base64 -w0)
  echo "UpdateKey=$raw"
}

[ $# -ge 2 ] || usage
command=$1
key=$2

case "$command" in
  genkey)
    [ $# -eq 2 ] || usage
    if [ -e "$key" ]; then
      echo "sign-update.sh: $key exists; not overwritten" >&2
      exit 1
    fi
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$key")
    pubkey "$key"
    ;;
  pubkey)
    [ $# -eq 2 ] || usage
    pubkey "$key"
    ;;
  sign)
    [ $# -eq 3 ] || usage
    folder=$3
    [ -d "$folder" ] || { echo "sign-update.sh: $folder is no folder" >&2; exit 1; }
    count=0
    while IFS= read -r -d '' file; do
      case "$file" in *.sig) continue ;; esac
      if [ ! -s "$file" ]; then
        # openssl pkeyutl cannot sign an empty input in one shot.
        echo "sign-update.sh: $file is empty; an update file needs content" >&2
        exit 1
      fi
      openssl pkeyutl -sign -rawin -inkey "$key" -in "$file" -out "$file.sig" \
        || { rm -f "$file.sig"; exit 1; }
      count=$((count + 1))
    done < <(find "$folder" -maxdepth 1 -type f -print0 | sort -z)
    echo "signed $count file(s) in $folder" >&2
    pubkey "$key"
    ;;
  *)
    usage
    ;;
esac
