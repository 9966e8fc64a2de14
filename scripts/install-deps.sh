#!/usr/bin/env bash
# Installs every Debian package that building, running and testing MARVO Desktop needs.
# Idempotent: packages already present are left alone. Run as root on Debian 12.
set -euo pipefail

packages=(
  build-essential clang libclang-rt-14-dev cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-websockets-dev qt6-httpserver-dev
  qt6-serialport-dev qt6-pdf-dev qt6-l10n-tools qt6-translations-l10n libqt6svg6 qt6-qpa-plugins
  qcoro-qt6-dev
  libsqlite3-dev sqlite3
  libtsl-ordered-map-dev nlohmann-json3-dev
  libxlsxwriter-dev libzint-dev
  libzip-dev zipcmp zipmerge ziptool
  qtkeychain-qt6-dev libcups2-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth twm poppler-utils fonts-inter fonts-dejavu-core python3-openpyxl
  cups cups-client zbar-tools
  libxxhash-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
