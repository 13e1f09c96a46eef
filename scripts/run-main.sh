#!/usr/bin/env bash
# The main job, run from a finished build folder.
set -euo pipefail
build="$1"; shift
if [ $# -eq 0 ]; then set -- sensors; fi
exec "$build/tools/camtool/camtool" "$@"
