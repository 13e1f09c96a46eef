# qzcam_add_subdirs(): adds every direct subfolder of the calling folder that has a CMakeLists.txt.
function(qzcam_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Every test program and fuzz replay is a dependency of qzcam_tests, so a tree that
# only runs tests can build just them (and what they link or run) instead of "all".
if(NOT TARGET qzcam_tests)
  add_custom_target(qzcam_tests)
endif()

# qzcam_add_test(<name> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>] [NETNS])
# One GoogleTest program.
# NETNS gives the program a main() that first moves the process into a private
# network namespace with only its own loopback up, so nothing a GigE test sends can
# reach a real interface (tests/fixtures/netns_main.cpp).
# QZCAM_TEST_PER_CASE (default ON) makes every test case a ctest entry of its own, so
# `ctest -R Case` picks one; with it OFF each program is one entry that runs all its
# cases in one process, which saves a process start and a test listing per case
# (what the test script does).
function(qzcam_add_test name)
  cmake_parse_arguments(T "NETNS" "" "SOURCES;LIBS;LABELS" ${ARGN})
  list(FIND T_LABELS concurrency is_concurrency)
  if(QZCAM_CONCURRENCY_TESTS_ONLY AND is_concurrency EQUAL -1)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  if(T_NETNS)
    set(main qzcam_test_netns_main)
  else()
    set(main GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE qzcam::core qzcam_test_fixtures ${T_LIBS} GTest::gmock ${main})
  add_dependencies(qzcam_tests ${name})
  if(QZCAM_PRECOMPILED_HEADERS)
    qzcam_precompile_test(${name})
  endif()
  set(props "")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(QZCAM_TEST_PER_CASE)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${props})
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ${props})
  endif()
endfunction()
