#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

if [ "$(id -u)" -eq 0 ]; then
    SUDO=""
elif command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
else
    echo "setup.sh: installs packages, so it needs root: run it as root," \
        "or install sudo and run it as a user allowed to use sudo" >&2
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
# clang. blueprint-tools (bpfmt) and mini-soong check Android.bp; make runs
# the Makefile mini-soong writes; python3 runs the check. GNU time gives
# the bench-file scripts peak memory; strace shows the hostile-manifest
# tests what prplay opened; valgrind (callgrind) counts bench.sh's
# instructions per sample. nlohmann-json3-dev writes prplay's --json
# documents: headers only, one architecture-independent package for the
# host and armhf builds alike; help2man makes prplay's man page from its
# --help, which the install test reads with man (man-db) and col
# (bsdextrautils).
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
    libxml2-dev:armhf \
    nlohmann-json3-dev \
    libstdc++6:armhf \
    libavformat-dev \
    libavcodec-dev \
    libavutil-dev \
    libxml2-dev \
    ffmpeg \
    blueprint-tools \
    mini-soong \
    make \
    python3 \
    help2man \
    man-db \
    bsdextrautils \
    strace \
    time \
    valgrind

# shaka-packager makes and decrypts real DASH/HLS packages in the tests. Its
# npm package ships the Linux binary; the version is pinned so that the
# packages the tests make stay the same.
shaka_version=3.4.2
shaka_dir=/opt/shaka-packager
if ! command -v npm >/dev/null 2>&1; then
    $SUDO apt-get install -y -q --no-install-recommends nodejs npm
fi
if [ ! -x "$shaka_dir/node_modules/shaka-packager/bin/packager-linux-x64" ] ||
    ! grep -q "\"version\": \"$shaka_version\"" "$shaka_dir/node_modules/shaka-packager/package.json"; then
    $SUDO mkdir -p "$shaka_dir"
    $SUDO npm install --prefix "$shaka_dir" --no-audit --no-fund --loglevel=error \
        "shaka-packager@$shaka_version"
fi
$SUDO ln -sf "$shaka_dir/node_modules/shaka-packager/bin/packager-linux-x64" \
    /usr/local/bin/shaka-packager

echo "setup.sh: done"
