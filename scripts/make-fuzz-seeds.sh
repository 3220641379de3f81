#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora from the test fixtures' builders:
# OUT/init_data, OUT/decrypt_args, OUT/xml_field (default OUT:
# build/fuzz/seeds). Builds the generator in the fuzz build (build/fuzz,
# clang) when needed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${PR_FUZZ_BUILD_DIR:-build/fuzz}
out=${1:-$build/seeds}

if [[ ! -f $build/build.ninja ]]; then
    CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPR_BUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DPR_BUILD_LOADER=OFF -DPR_WERROR=ON >/dev/null
fi
cmake --build "$build" --target prfuzz_seeds >/dev/null
rm -rf "$out"
"$build/fuzz/prfuzz_seeds" "$out"
for dir in "$out"/*/; do
    echo "seeds: $(find "$dir" -type f | wc -l) in $dir"
done
