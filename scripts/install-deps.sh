#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tools need. Idempotent: only what
# is missing is installed. As root it runs apt-get; otherwise it prints the one command to run.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
    libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
    libsndfile1-dev libsamplerate0-dev libkissfft-dev
    libpugixml-dev nlohmann-json3-dev
    libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    librsvg2-bin fonts-dejavu-core
    sox libsox-fmt-mp3 ffmpeg locales
    desktop-file-utils appstream file man-db dpkg-dev
    xvfb
)

# The locales that tests of culture-dependent behaviour use (the machine may have only C and
# POSIX). As root they are generated into the system's archive; otherwise the tests generate them
# into a private folder themselves, or skip saying why.
test_locales=(en_US de_DE)
ensure_locales() {
    [ "$(id -u)" -eq 0 ] || return 0
    command -v localedef >/dev/null 2>&1 || return 0
    for l in "${test_locales[@]}"; do
        if ! locale -a 2>/dev/null | grep -qix "${l}\.utf-\?8"; then
            echo "Generating the locale ${l}.UTF-8"
            localedef -i "$l" -f UTF-8 "${l}.UTF-8" || echo "  (could not: the tests make their own)"
        fi
    done
}

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    ensure_locales
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
    ensure_locales
else
    echo "Missing packages. Run:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
fi
