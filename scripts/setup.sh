#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "setup.sh: needs root or sudo" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive

# The ARM cross build links against armhf OpenSSL and GoogleTest.
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    $SUDO dpkg --add-architecture armhf
fi

$SUDO apt-get update -qq

# One command for both architectures: Multi-Arch: same packages (libssl-dev,
# libgtest-dev) must be at the same version, so they move together.
# libstdc++6:armhf lets the ARM test binaries run entirely on Debian's armhf
# runtime under qemu (see cmake/arm-linux-gnueabihf.cmake).
# libclang-rt-dev holds the sanitizer runtimes, only a recommendation of
# clang.
$SUDO apt-get install -y -q --no-install-recommends \
    cmake \
    ninja-build \
    g++ \
    pkg-config \
    binutils \
    libssl-dev \
    libgtest-dev \
    libgmock-dev \
    libbenchmark-dev \
    clang \
    libclang-rt-dev \
    clang-tidy \
    clang-format \
    g++-arm-linux-gnueabihf \
    qemu-user \
    libssl-dev:armhf \
    libgtest-dev:armhf \
    libgmock-dev:armhf \
    libavformat-dev:armhf \
    libavcodec-dev:armhf \
    libavutil-dev:armhf \
    libstdc++6:armhf \
    libavformat-dev \
    libavcodec-dev \
    libavutil-dev \
    ffmpeg

echo "setup.sh: done"
