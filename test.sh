#!/usr/bin/env bash
# Sets up, builds and runs every test: one build with AddressSanitizer and
# UndefinedBehaviorSanitizer running the whole suite, and one with ThreadSanitizer
# running the tests labelled "concurrency".
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh"
jobs="$(nproc)"
# A quarter of the suite's time is spent waiting (camera start-up, discovery windows,
# frames paced at a camera's rate), so ctest runs half as many programs again as
# there are cores.
test_jobs=$((jobs + (jobs + 1) / 2))
# Each step says how long it took, so a slow CI run shows where its time went.
step() { local label="$1" start=$SECONDS; shift; "$@"; echo "test.sh: $label took $((SECONDS - start)) s"; }

# Sanitizer builds keep line tables only, so every test program stays small on disk.
# Only the camera stack's library is optimised, lightly: the suite runs its image
# processing and simulated cameras on full frames. The rest (the tests, the programs'
# windows, dialogs and the drawing library) runs briefly and costs more to optimise
# than to run, so it is compiled unoptimised. In the test sources alone, the three
# undefined-behaviour checks that guard every pointer use (null, alignment, dynamic
# type) are left out: unoptimised, they double the code a test source compiles to,
# and they would only check the test's own pointers, since the stack and the programs
# keep every check (a null dereference in a test still ends it with a report).
# The Qt and GoogleTest headers are precompiled (cmake/QzcamPrecompiled.cmake).
# lld links the test programs (each links the whole stack) several times faster than
# the default linker. Benchmarks and libFuzzer binaries are not built: the suite
# replays the fuzz corpora through the replay programs instead. Each test program is
# one ctest entry running all its cases in one process.
flags=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O0 -g1"
  "-DQZCAM_STACK_COMPILE_OPTIONS=-O1" -DQZCAM_TEST_PER_CASE=OFF
  -DQZCAM_BUILD_BENCH=OFF -DQZCAM_BUILD_FUZZERS=OFF -DQZCAM_PRECOMPILED_HEADERS=ON
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)

step "AddressSanitizer build" "$root/scripts/build.sh" "$root/build/asan" "${flags[@]}" -DQZCAM_SANITIZE=address,undefined \
  "-DQZCAM_TEST_COMPILE_OPTIONS=-fno-sanitize=null,alignment,vptr"
step "AddressSanitizer tests" ctest --test-dir "$root/build/asan" -j"$test_jobs" --output-on-failure

# The ThreadSanitizer tree builds only the concurrency tests and what they link.
step "ThreadSanitizer build" "$root/scripts/build.sh" "$root/build/tsan" "${flags[@]}" -DQZCAM_SANITIZE=thread -DQZCAM_CONCURRENCY_TESTS_ONLY=ON \
  -- qzcam_tests
step "ThreadSanitizer tests" ctest --test-dir "$root/build/tsan" -j"$test_jobs" --output-on-failure -L concurrency --no-tests=ignore
