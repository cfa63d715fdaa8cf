#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the show on the current display.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/scripts/setup.sh"
exec "$top/build/zarvo"
