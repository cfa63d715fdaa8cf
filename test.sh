#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test, the real-window ones
# under their own Xvfb servers included. Exits non-zero when any test fails.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/scripts/setup.sh" --tests
cd "$top/build"
ctest --output-on-failure -j 4 --timeout 600
