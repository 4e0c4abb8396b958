#!/usr/bin/env bash
# Installs the Debian packages that the build, the program and the tests need. Idempotent.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libxkbcommon-dev
  libmariadb-dev mariadb-server mariadb-client
  libssl-dev openssl libzip-dev libcurl4-openssl-dev
  googletest libgtest-dev libbenchmark-dev
  poppler-utils xvfb xauth x11-apps imagemagick fonts-dejavu-core adwaita-icon-theme
  python3 python3-xlrd catdoc
  msmtp python3-aiosmtpd
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
