#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test and run.
# Idempotent: when every package is already present it does no apt work at all.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config ccache lld
  # media libraries (loaded at run time) with their headers, and the command-line tools
  libavcodec-extra libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libswresample-dev libavfilter-dev libpostproc-dev ffmpeg ffmpeg-doc
  libsdl1.2-dev
  # graphics, text and images
  zlib1g-dev libpixman-1-dev libfreetype-dev libfontconfig-dev libpng-dev
  libjpeg62-turbo-dev libgif-dev
  fonts-wqy-microhei fonts-liberation2 fonts-dejavu-core
  # display
  libx11-dev libxext-dev libxrandr-dev libxtst-dev libxfixes-dev xvfb xauth x11-apps
  # opening folders, documents and web pages in the desktop's own programs (xdg-open)
  xdg-utils
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev imagemagick file tzdata time
  # counting an output's write calls (tests/bench/writes_vs_ffmpeg.sh)
  strace
  # the damaged-media maker that makes fixtures and the fuzz check's mutants
  python3
  # another X client on the clipboard in the display tests
  xclip
)

# One query for all packages (a query per package took seconds of every build).
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  awk '$2 == "install" && $3 == "ok" && $4 == "installed" { printf "%s ", $1 }' || true)"
missing=()
for p in "${PACKAGES[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=()
if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
APT=("${SUDO[@]}" apt-get -y -q -o DPkg::Lock::Timeout=600 -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold)
"${APT[@]}" update
"${APT[@]}" install --no-install-recommends "${missing[@]}"
