include(GoogleTest)

# Test labels name what a test is; a test carries one kind and, where it
# applies, "threads":
#   unit          a unit test, in the test's own process
#   program       runs built programs in the harness's sandbox (kw_harness_programs,
#                 tests/harness); needs root, and is skipped without it
#   fuzz-replay   a fuzz target fed its corpus (cmake/KwFuzzing.cmake)
#   source-check  a check of the sources themselves (technic_layers,
#                 armel_toolchain_messages)
#   threads       exercises threads: also run under ThreadSanitizer
# ctest -L takes a regular expression: anchor it (ctest -L '^threads$').

# kw_add_gtest(<name> SOURCES ... LIBS ... [THREADS] [PROPERTIES <name> <value>...])
# One GoogleTest executable; every test case runs in a process of its own.
# Its cases are labelled "unit" (kw_harness_programs makes them "program"),
# and "threads" with THREADS. PROPERTIES are set on every case after the
# defaults (a longer TIMEOUT than 120 s, say); the labels are not among them.
# Every test links the test-support library kwtestsupport (tests/support), so
# its pieces are included by file name from any test tree.
function(kw_add_gtest name)
  cmake_parse_arguments(ARG "THREADS" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  set(labels unit)
  if(ARG_THREADS)
    list(APPEND labels threads)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kwtestsupport GTest::gtest GTest::gtest_main Threads::Threads)
  set_property(TARGET ${name} PROPERTY KW_TEST_LABELS ${labels})
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    TEST_LIST ${name}_TESTS
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ${ARG_PROPERTIES})
  # The discovered cases get their labels from a script that CTest reads
  # after the discovery's: gtest_discover_tests would hand a list of labels
  # on as separate words, and the target's KW_TEST_LABELS is read as the
  # configuration ends, after kw_harness_programs has had its say.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(GENERATE OUTPUT ${script} CONTENT
"if(DEFINED ${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"$<TARGET_PROPERTY:${name},KW_TEST_LABELS>\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# kw_add_variant_gtest(<name> SOURCES ... [LIBS ...] [THREADS])
# The same tests built against each variant of the framework library
# (KW_VARIANTS, technic/CMakeLists.txt), as <name>_<variant>; the tests read
# KwVariant to expect each variant's own behaviour.
function(kw_add_variant_gtest name)
  cmake_parse_arguments(ARG "THREADS" "" "SOURCES;LIBS" ${ARGN})
  set(threads)
  if(ARG_THREADS)
    set(threads THREADS)
  endif()
  foreach(variant IN LISTS KW_VARIANTS)
    kw_add_gtest(${name}_${variant}
      SOURCES ${ARG_SOURCES}
      LIBS technic_${variant} ${ARG_LIBS}
      ${threads})
  endforeach()
endfunction()
