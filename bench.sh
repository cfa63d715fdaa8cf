#!/usr/bin/env bash
# Sets up what is missing, builds, prints the benchmark figures of the headless
# host, then measures the real program under an Xvfb of its own: the show, and
# how fast a display mode stops.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$top/scripts/setup.sh" --tests
"$top/build/bench/zarvo_bench"
python3 "$top/bench/measure_window.py" "$top/build"
"$top/scripts/measure-show" "$top/build/zarvo"
"$top/scripts/measure-stop" "$top/build/zarvo"
