#!/usr/bin/env bash
# The main job, run from a finished build folder: without arguments it streams a
# simulated IMX178 USB camera through the stack and saves the last raw frame in the
# build folder; any arguments go to camtool as they stand (e.g. "sensors").
set -euo pipefail
build="$1"; shift
if [ $# -eq 0 ]; then set -- stream --frames 10 --output "$build/last_frame.raw"; fi
exec "$build/tools/camtool/camtool" "$@"
