# kv_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#             [ENVIRONMENT <VAR=value...>] [TIMEOUT <seconds>] [SERIAL])
# One GoogleTest executable; each of its tests becomes a CTest test. SERIAL
# tests run alone (tests whose timing would suffer from others beside them).
# Tests that need Qt are only declared when KV_WITH_QT is on (the caller
# checks); every test declared in a KV_WITH_QT=OFF build runs under the
# sanitizers.
function(kv_add_test name)
  cmake_parse_arguments(T "SERIAL" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  set(env QT_QPA_PLATFORM=offscreen ${T_ENVIRONMENT})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  set(serial)
  if(T_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  # The developer's own configuration folder is never the tests'.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${env}" ENVIRONMENT_MODIFICATION "XDG_CONFIG_HOME=unset:"
               TIMEOUT ${T_TIMEOUT} ${serial})
endfunction()
