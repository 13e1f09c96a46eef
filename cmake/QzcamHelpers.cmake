# qzcam_add_sources(<files...>): adds files of the calling folder to the camera stack library.
function(qzcam_add_sources)
  foreach(f ${ARGN})
    target_sources(qzcam_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
endfunction()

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

# qzcam_add_test(<name> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>] [NETNS])
# One GoogleTest program; each test case becomes a ctest entry so ctest -j spreads them.
# NETNS gives the program a main() that first moves the process into a private
# network namespace with only its own loopback up, so nothing a GigE test sends can
# reach a real interface (tests/fixtures/netns_main.cpp).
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
  set(props TIMEOUT 300)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
