#!/usr/bin/env bash
# Configures and builds the suite. Usage: build.sh [build folder] [build type]
# The programs and benchmarks build into build/ with optimisation and debug information; the test
# run uses its own folder without debug information, which halves its build time.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
type="${2:-RelWithDebInfo}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_FLAGS_TESTING="-O1" >/dev/null
cmake --build "$dir"
