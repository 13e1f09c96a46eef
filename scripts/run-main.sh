#!/usr/bin/env bash
# The main job, run from a finished build folder. Without arguments it starts the
# simulated GigE camera of QZCAM_SIM on the loopback interface (qzcam-sim), lists the
# cameras the camera manager finds -- a simulated USB and a simulated GigE camera by
# default -- and streams the first USB camera through the stack, saving its last raw
# frame in the build folder. Any arguments go to camtool as they stand (e.g. "sensors").
set -euo pipefail
build="$1"; shift
camtool="$build/tools/camtool/camtool"
if [ $# -gt 0 ]; then exec "$camtool" "$@"; fi

export QZCAM_SIM="${QZCAM_SIM:-usb:imx178:110:SIM0001;gige:imx290:201:SIM0002}"
# GigE discovery broadcasts only on the loopback interface unless told otherwise.
export QZCAM_GIGE_ADAPTERS="${QZCAM_GIGE_ADAPTERS:-lo}"
if [[ "$QZCAM_SIM" == *gige:* ]]; then
  "$build/tools/qzcam-sim/qzcam-sim" --seconds 300 &
  sim=$!
  trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
  sleep 1  # its sockets are open before the first discovery broadcast
fi
"$camtool" list
"$camtool" stream --frames 10 --output "$build/last_frame.raw"
