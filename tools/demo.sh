#!/usr/bin/env bash
# Builds the suite. Starting the plotter on the sample data follows when the plotter is built.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh --demo
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
