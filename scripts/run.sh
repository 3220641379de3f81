#!/usr/bin/env bash
# The main job on a host: builds the release plugin and the loader, then
# opens the plugin with the loader as the media framework would. Arguments,
# when given, replace the loader's default ones.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset host-release >/dev/null
cmake --build --preset host-release -j "$(nproc)" --target prplay

if [ $# -eq 0 ]; then
    set -- --plugin build/host-release/libprcryptoplugin.so
fi
exec build/host-release/loader/prplay "$@"
