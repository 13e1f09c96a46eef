#!/usr/bin/env bash
# build.sh <build-dir> [extra cmake args...] [-- targets...]: configure with Ninja (again
# when the arguments change what is cached), then build the targets (default: all)
# with every core.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"; shift
args=(); targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
  args+=("$1"); shift
done
if [ ! -f "$dir/build.ninja" ] || [ ${#args[@]} -gt 0 ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
fi
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build "$dir" -j"$(nproc)"
fi
