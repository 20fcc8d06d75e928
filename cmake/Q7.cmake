# Shared build helpers.

# The test and benchmark programs each hold the whole program library: with its debug
# information that is about 100 MB a program, over 10 GB for a build. They are linked without it
# unless asked for (-DQ7_DEBUG_INFO_IN_TESTS=ON, e.g. to step through a test in gdb); the program
# itself keeps it.
option(Q7_DEBUG_INFO_IN_TESTS "Keep the debug information in the test and benchmark programs" OFF)
function(q7_lean_debug_info target)
  if(NOT Q7_DEBUG_INFO_IN_TESTS)
    target_link_options(${target} PRIVATE "LINKER:--strip-debug")
  endif()
endfunction()

function(q7_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
  else()
    target_compile_options(${target} PRIVATE -Wshadow-uncaptured-local)
  endif()
endfunction()

# Adds the sources of a subsystem folder (every .cpp, .h and .ui in it, main.cpp aside)
# to the program library.
function(q7_subsystem_sources)
  file(GLOB _src CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  if(_src)
    target_sources(q7app PRIVATE ${_src})
  endif()
endfunction()

# One ctest test per test program, named after what it covers.
#   q7_test(NAME "session log" TARGET test_session_log SOURCES a.cpp b.cpp [LIBS ...] [ARGS ...])
# PER_FONT runs the program once per font that stands for "Arial" (q7_test_per_font).
function(q7_test)
  cmake_parse_arguments(T "PER_FONT" "NAME;TARGET;PARTS" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${T_TARGET} ${T_SOURCES})
  target_link_libraries(${T_TARGET} PRIVATE q7testsupport ${T_LIBS})
  q7_warnings(${T_TARGET})
  q7_lean_debug_info(${T_TARGET})
  # Forms are generated once, by the program library (its generated headers are public):
  # a test must never compile against a copy of its own.
  set_target_properties(${T_TARGET} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests AUTOUIC OFF)
  if(T_PER_FONT)
    q7_test_per_font(NAME "${T_NAME}" TARGET ${T_TARGET} ARGS ${T_ARGS})
  elseif(T_PARTS)
    q7_test_parts(NAME "${T_NAME}" TARGET ${T_TARGET} PARTS ${T_PARTS} ARGS ${T_ARGS})
  else()
    q7_test_run(NAME "${T_NAME}" TARGET ${T_TARGET} ARGS ${T_ARGS})
  endif()
endfunction()

# A further ctest test on a test program of q7_test, e.g. one part of a long program run on
# its own (so that ctest runs the parts side by side):
#   q7_test_run(NAME "kill test at random moments" TARGET test_kill ARGS --gtest_filter=...)
function(q7_test_run)
  cmake_parse_arguments(T "" "NAME;TARGET" "ARGS" ${ARGN})
  add_test(NAME "${T_NAME}" COMMAND ${T_TARGET} ${T_ARGS})
  set_tests_properties("${T_NAME}" PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;Q7_PROGRAM_DIR=${Q7_BIN_DIR};Q7_SOURCE_DIR=${CMAKE_SOURCE_DIR};QTWEBENGINE_DISABLE_SANDBOX=1"
    TIMEOUT 300)
  # Its cost when Q7_TEST_COSTS ("name|seconds", tests/CMakeLists.txt) names it: the longest start first.
  foreach(_entry IN LISTS Q7_TEST_COSTS)
    string(FIND "${_entry}" "|" _bar REVERSE)
    string(SUBSTRING "${_entry}" 0 ${_bar} _name)
    if(_name STREQUAL T_NAME)
      math(EXPR _from "${_bar} + 1")
      string(SUBSTRING "${_entry}" ${_from} -1 _cost)
      set_tests_properties("${T_NAME}" PROPERTIES COST ${_cost})
    endif()
  endforeach()
endfunction()

# A long test program run as PARTS ctest tests that ctest runs side by side, each with a
# share of the program's tests (GoogleTest's shards): "<NAME> (part <i> of <PARTS>)".
#   q7_test_parts(NAME "client synchronisation" TARGET test_client_synchronisation PARTS 3 [TIMEOUT s])
function(q7_test_parts)
  cmake_parse_arguments(T "" "NAME;TARGET;PARTS;TIMEOUT" "ARGS" ${ARGN})
  math(EXPR last "${T_PARTS} - 1")
  foreach(i RANGE ${last})
    math(EXPR shown "${i} + 1")
    set(name "${T_NAME} (part ${shown} of ${T_PARTS})")
    q7_test_run(NAME "${name}" TARGET ${T_TARGET} ARGS ${T_ARGS})
    set_property(TEST "${name}" APPEND PROPERTY ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_PARTS}" "GTEST_SHARD_INDEX=${i}")
    if(T_TIMEOUT)
      set_tests_properties("${name}" PROPERTIES TIMEOUT ${T_TIMEOUT})
    endif()
  endforeach()
endfunction()

# The fonts that stand for "Arial" (the language files' font) on the machines the program
# meets: DejaVu Sans where no font of Arial's metrics is installed, Liberation Sans
# (fonts-liberation2) and Nimbus Sans (fonts-urw-base35, which Ghostscript pulls in).
set(Q7_ARIAL_STAND_INS "DejaVu Sans" "Liberation Sans" "Nimbus Sans")

# A test program run once per font of Q7_ARIAL_STAND_INS, whatever fonts the machine's own
# rules would choose: each run reads a font configuration of its own, the machine's with
# "Arial" taken to that font, and fails at once when the font is not installed
# (tests/support/TestMain.cpp). The tests are named "<NAME>, Arial as <font>".
#   q7_test_per_font(NAME "captions fit their controls" TARGET test_caption_width [ARGS ...])
function(q7_test_per_font)
  cmake_parse_arguments(T "" "NAME;TARGET" "ARGS" ${ARGN})
  foreach(family IN LISTS Q7_ARIAL_STAND_INS)
    string(REPLACE " " "" slug "${family}")
    set(conf "${CMAKE_BINARY_DIR}/tests/fonts/arial-as-${slug}.conf")
    configure_file(${CMAKE_SOURCE_DIR}/tests/support/arial-as.conf.in ${conf} @ONLY)
    set(name "${T_NAME}, Arial as ${family}")
    q7_test_run(NAME "${name}" TARGET ${T_TARGET} ARGS ${T_ARGS})
    set_property(TEST "${name}" APPEND PROPERTY ENVIRONMENT "FONTCONFIG_FILE=${conf}" "Q7_TEST_ARIAL=${family}")
  endforeach()
endfunction()
