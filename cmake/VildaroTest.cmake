# vildaro_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [KEYRING] [TIMEOUT <s>]
#                  [PROGRAMS <MACRO>=<target>...] [WINDOWS])
#
# One Qt Test executable linking the tests' shared helpers (vildaro_test_support), registered
# with CTest and run through run-test.sh so that no test touches the real user's files, keyring
# or display. Each of PROGRAMS is built before the test, which finds it under MACRO (its path).
# WINDOWS: the test runs on Windows too; the Windows build (scripts/test-windows.sh) builds
# only those and runs them under Wine, on Qt's windows platform over Wine's display driver (no X
# server: Wine's null driver), in the private Wine prefix the script makes. Wine passes WINEQT_X
# on as QT_X and drops QT_X itself.
function(vildaro_add_test)
  cmake_parse_arguments(T "KEYRING;WINDOWS" "NAME;TIMEOUT" "SOURCES;LIBS;PROGRAMS" ${ARGN})
  if(WIN32 AND NOT T_WINDOWS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(VILDARO_SANITIZE)
    # The sanitizers make every test a few times slower.
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE vildaro_test_support Qt6::Test ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    VILDARO_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VILDARO_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  foreach(programma IN LISTS T_PROGRAMS)
    string(REPLACE "=" ";" coppia "${programma}")
    list(GET coppia 0 macro)
    list(GET coppia 1 bersaglio)
    target_compile_definitions(${T_NAME} PRIVATE ${macro}="$<TARGET_FILE:${bersaglio}>")
    add_dependencies(${T_NAME} ${bersaglio})
  endforeach()
  if(WIN32)
    # A target name, so that CTest starts it through CMAKE_CROSSCOMPILING_EMULATOR. QtTest
    # writes to the debugger's channel unless told that stderr is for it. One at a time: the
    # tests share the prefix's one desktop, where another test's window would take the focus.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} RESOURCE_LOCK wine_desktop
      ENVIRONMENT
      "WINEQT_QPA_PLATFORM=windows;WINEQT_FORCE_STDERR_LOGGING=1;LANG=C.UTF-8;LC_ALL=C.UTF-8;TZ=UTC")
    return()
  endif()
  set(runner ${CMAKE_SOURCE_DIR}/cmake/run-test.sh)
  if(T_KEYRING)
    add_test(NAME ${T_NAME} COMMAND ${runner} --keyring $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${runner} $<TARGET_FILE:${T_NAME}>)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
