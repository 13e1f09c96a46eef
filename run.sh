#!/usr/bin/env bash
# Sets up, builds and runs the main job.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh"
# The programs and libraries of the main job and of the README's commands; the tests
# and benchmarks are left to ./test.sh and to whoever builds them.
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -- \
  qzcameraapp quantora camtool qzcam-sim qzupgrade QZCamOCX regsvr comhost QZMeasureDll >/dev/null
exec "$root/scripts/run-main.sh" "$root/build/release" "$@"
