#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the game need
# (and the other programs whose files the loader tests read: ffmpeg, sox, ImageMagick, PIL,
# lame, cjpeg, oggenc, csvmidi).
set -euo pipefail
packages=(
    cmake ninja-build g++ ccache pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libsdl2-dev libx11-dev libboost-dev
    libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
    libpng-dev libjpeg-dev libgif-dev libvorbis-dev libmpg123-dev
    libfluidsynth-dev timgm6mb-soundfont libmp3lame-dev libsndfile1-dev
    libpixman-1-dev liblua5.4-dev linux-perf
    clang libclang-rt-14-dev
    xvfb x11-utils x11-apps xdotool openbox
    ffmpeg sox imagemagick python3-pil lame libjpeg-turbo-progs vorbis-tools midicsv
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y "${missing[@]}"
fi
