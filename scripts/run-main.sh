#!/usr/bin/env bash
# The main job, run from a finished build folder: the camera viewer (qzcameraapp) on
# the simulated cameras of QZCAM_SIM -- by default a USB IMX178 and a GigE IMX290 that
# qzcam-sim serves on the loopback interface -- each opened from its pseudo path
# "<serial>.dev". With a display it is the interactive program. Without one it runs
# offscreen for a few seconds, takes a snapshot and a recording on every camera
# through the viewer's own commands, prints one line per camera and exits non-zero
# when a camera did not deliver. Snapshots and recordings of that run go to
# <build>/run-main/ and replace those of the run before (a recording holds a few
# frames: a full-resolution colour frame is 19 MB uncompressed).
#   run-main.sh BUILD                 the viewer
#   run-main.sh BUILD camtool ARGS... the command-line tool (e.g. "camtool list")
#   run-main.sh BUILD quantora ARGS... the measurement program on the same simulated
#                                     cameras (its device pane lists them; a
#                                     "<serial>.dev" argument opens one at start)
set -euo pipefail
build="$1"; shift
camtool="$build/tools/camtool/camtool"
viewer="$build/apps/viewer/qzcameraapp"
quantora="$build/apps/measurement/quantora"
if [ $# -gt 0 ] && [ "$1" != camtool ] && [ "$1" != quantora ]; then
  echo "usage: ./run.sh [camtool ARGS... | quantora [FILE]]" >&2
  exit 2
fi

export QZCAM_SIM="${QZCAM_SIM:-usb:imx178:110:SIM0001;gige:imx290:201:SIM0002}"
# GigE discovery broadcasts only on the loopback interface unless told otherwise.
export QZCAM_GIGE_ADAPTERS="${QZCAM_GIGE_ADAPTERS:-lo}"

# The entries of the setting (inline, or "@file" with one per line and # comments).
entries="$QZCAM_SIM"
if [[ "$entries" == @* ]]; then entries="$(sed 's/#.*//' "${entries#@}" | tr '\n' ';')"; fi
paths=()
gige=0
IFS=';' read -ra list <<< "$entries"
for entry in "${list[@]}"; do
  entry="$(echo "$entry" | tr -d '[:space:]')"
  [ -n "$entry" ] || continue
  [[ "$entry" == gige:* ]] && gige=1
  paths+=("${entry##*:}.dev")
done

interactive=0
if { [ $# -eq 0 ] || [ "$1" = quantora ]; } && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then interactive=1; fi

if [ "$gige" = 1 ]; then
  # The interactive viewer keeps its simulator for as long as it runs (a language
  # switch restarts the viewer in the same process, so the script keeps waiting);
  # the trap ends it. The other runs are bounded in case the script is killed.
  limit=(--seconds 600)
  [ "$interactive" = 1 ] && limit=()
  "$build/tools/qzcam-sim/qzcam-sim" "${limit[@]}" &
  sim=$!
  trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT
  sleep 1  # its sockets are open before the first discovery broadcast
fi

if [ $# -gt 0 ]; then
  tool="$camtool"
  [ "$1" = quantora ] && tool="$quantora"
  shift
  # The measurement program's language switch starts a new instance and ends this
  # one, so the simulator stays while any instance started from this run lives:
  # they carry a mark in their environment (each hands it to the next), which this
  # shell itself does not export.
  session="qzcam-run-main-$$-$(date +%s%N)"
  status=0
  QZCAM_RUN_SESSION="$session" "$tool" "$@" || status=$?
  if [ "$gige" = 1 ]; then
    while grep -qszxF "QZCAM_RUN_SESSION=$session" /proc/[0-9]*/environ; do sleep 1; done
  fi
  exit "$status"
fi

status=0
if [ "$interactive" = 1 ]; then
  "$viewer" --wait-cameras 15 "${paths[@]}" || status=$?
else
  out="$build/run-main"
  # The folder is this script's own: whatever earlier runs left there goes (the
  # viewer replaces only the files its previous run listed).
  rm -rf "$out/snapshots" "$out/recordings"
  mkdir -p "$out"
  QT_QPA_PLATFORM=offscreen "$viewer" --wait-cameras 15 --run 4 --output "$out" "${paths[@]}" || status=$?
fi
exit "$status"
