#!/usr/bin/env bash
# Installs what is missing, builds in build/ and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
cd build
ctest --output-on-failure --parallel "$(nproc)" "$@"
