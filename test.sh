#!/usr/bin/env bash
# Sets up, builds and runs every test: one build with AddressSanitizer and
# UndefinedBehaviorSanitizer running the whole suite, and one with ThreadSanitizer
# running the tests labelled "concurrency".
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh"
jobs="$(nproc)"

# Sanitizer builds are optimised lightly and keep line tables only: the suite runs
# faster and every test program (each links the whole stack) stays small on disk.
flags=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1")

"$root/scripts/build.sh" "$root/build/asan" "${flags[@]}" -DQZCAM_SANITIZE=address,undefined
(cd "$root/build/asan" && ctest -j"$jobs" --output-on-failure --timeout 300)

"$root/scripts/build.sh" "$root/build/tsan" "${flags[@]}" -DQZCAM_SANITIZE=thread -DQZCAM_CONCURRENCY_TESTS_ONLY=ON
(cd "$root/build/tsan" && ctest -j"$jobs" --output-on-failure --timeout 300 -L concurrency --no-tests=ignore)
