# Shared build helpers.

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
function(q7_test)
  cmake_parse_arguments(T "" "NAME;TARGET" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${T_TARGET} ${T_SOURCES})
  target_link_libraries(${T_TARGET} PRIVATE q7testsupport ${T_LIBS})
  q7_warnings(${T_TARGET})
  # Forms are generated once, by the program library (its generated headers are public):
  # a test must never compile against a copy of its own.
  set_target_properties(${T_TARGET} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests AUTOUIC OFF)
  q7_test_run(NAME "${T_NAME}" TARGET ${T_TARGET} ARGS ${T_ARGS})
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
endfunction()
