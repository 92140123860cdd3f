#!/usr/bin/env bash
# Builds the Debian package qiro-student_<version>_<arch>.deb into build/.
# Only the two programs are built (not the tests); the package holds them,
# their environment file, launchers, desktop entries, icons and metadata.
#   scripts/package.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build}")
mkdir -p "$out"
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target lobby classroom package_files
(cd build && cpack -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
ls "$out"/qiro-student_*.deb
