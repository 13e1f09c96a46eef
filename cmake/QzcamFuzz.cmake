# Fuzz targets: every tests/fuzz/NAME_fuzz.cpp defines LLVMFuzzerTestOneInput.
#  - fuzz_replay_NAME: built with the project's compiler and sanitizers, linked with the
#    camera stack; replays tests/fuzz/corpus/NAME_fuzz/ and a fixed set of pseudo-random
#    inputs. Registered as the test fuzz_NAME_replay.
#  - libfuzzer_NAME (target fuzz_NAME): a libFuzzer binary built with clang (-fsanitize=fuzzer,address,undefined)
#    when clang++ is installed, QZCAM_BUILD_FUZZERS is on (the default; the test script
#    turns it off, since the replays above are what the suite runs) and tests/fuzz/NAME_fuzz.fuzzsrcs lists the stack's
#    sources the target needs (one per line, from the repository root). Run it by hand:
#    build/<tree>/tests/libfuzzer_NAME -max_total_time=60 tests/fuzz/corpus/NAME_fuzz
if(QZCAM_CONCURRENCY_TESTS_ONLY)
  return()
endif()
if(QZCAM_BUILD_FUZZERS)
  find_program(QZCAM_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
endif()
file(GLOB qzcam_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
foreach(src ${qzcam_fuzz_sources})
  get_filename_component(stem ${src} NAME_WE)
  string(REGEX REPLACE "_fuzz$" "" name ${stem})
  add_executable(fuzz_replay_${name} ${src} ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_replay_main.cpp)
  target_link_libraries(fuzz_replay_${name} PRIVATE qzcam::core)
  add_dependencies(qzcam_tests fuzz_replay_${name})
  # NAME_fuzz.libs may list further link libraries, one per line (as for tests).
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/fuzz/${stem}.libs)
    file(STRINGS ${CMAKE_SOURCE_DIR}/tests/fuzz/${stem}.libs fuzz_libs)
    target_link_libraries(fuzz_replay_${name} PRIVATE ${fuzz_libs})
  endif()
  add_test(NAME fuzz_${name}_replay COMMAND fuzz_replay_${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${stem})
  set(list ${CMAKE_SOURCE_DIR}/tests/fuzz/${stem}.fuzzsrcs)
  if(QZCAM_CLANGXX AND EXISTS ${list})
    file(STRINGS ${list} deps)
    list(TRANSFORM deps PREPEND ${CMAKE_SOURCE_DIR}/)
    add_custom_command(
      OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/libfuzzer_${name}
      COMMAND ${QZCAM_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I${CMAKE_SOURCE_DIR}
              ${src} ${deps} -o ${CMAKE_CURRENT_BINARY_DIR}/libfuzzer_${name}
      DEPENDS ${src} ${deps} ${list}
      COMMENT "libFuzzer target fuzz_${name}")
    add_custom_target(fuzz_${name} ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/libfuzzer_${name})
  endif()
endforeach()
