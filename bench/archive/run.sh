#!/usr/bin/env bash
# Builds the archive benchmark in a release build folder of its own and runs it against bsdtar.
# Extra arguments go to the benchmark (see the top of ArchiveBench.cpp), for example:
#   bench/archive/run.sh --size-mb 300 --formats .zip,.gz --repeat 3
# The generated trees and archives stay in /tmp/tarvolin-bench (or --work DIR) for later runs.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
command -v bsdtar >/dev/null || { echo "bench: bsdtar is needed (Debian package libarchive-tools)" >&2; exit 1; }
cmake -S "$top" -B "$top/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVOLIN_BUILD_TESTS=OFF >/dev/null
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3} cmake --build "$top/build-release" --target tarvolin_archive_bench >/dev/null
exec "$top/build-release/bench/archive/tarvolin_archive_bench" "$@"
