#!/usr/bin/env bash
# Installs what building, running and testing need, only when something is missing.
set -euo pipefail

packages=(
  build-essential binutils cmake ninja-build pkg-config clang-format groff-base mandoc midicsv
  qt6-base-dev libgl-dev
  librtmidi-dev jackd2 libjack-jackd2-dev liblo-dev liblo-tools
  libfluidsynth-dev fluidsynth timgm6mb-soundfont libsndfile1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core openbox xdotool x11-utils
  desktop-file-utils libxml2-utils shared-mime-info appstream
  python3 python3-mido
  at-spi2-core dbus python3-pyatspi
  pipewire pipewire-pulse pipewire-jack wireplumber libpulse-dev
  x11-apps gdb
  clang libclang-rt-14-dev
)

missing=()
if command -v dpkg-query >/dev/null 2>&1; then
  for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
else
  echo "This is not a Debian or Ubuntu system. Install these packages (or your system's" >&2
  echo "equivalents) by hand, then run make again:" >&2
  echo "  ${packages[*]}" >&2
  exit 1
fi

[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null 2>&1 || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# jackd2 asks whether to enable real-time scheduling; answer it ahead.
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo[@]}" debconf-set-selections 2>/dev/null || true
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
