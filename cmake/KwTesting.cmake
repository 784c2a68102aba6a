include(GoogleTest)

# The framework library is built once per deliverable group; see technic/core/KwVariant.h.
set(KW_VARIANTS warn named legacy)

# kw_add_gtest(<name> SOURCES ... LIBS ... [THREADS] [PROPERTIES <name> <value>...])
# One GoogleTest executable; every test case runs in a process of its own.
# Its cases carry the label "unit" ("unit-threads" with THREADS: those also
# run under ThreadSanitizer); ctest -L takes a regular expression. PROPERTIES
# are set on every case after the defaults (a longer TIMEOUT than 120 s, say).
# Every test links the test-support library kwtestsupport (tests/support), so
# its pieces are included by file name from any test tree.
function(kw_add_gtest name)
  cmake_parse_arguments(ARG "THREADS" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  set(label unit)
  if(ARG_THREADS)
    set(label unit-threads)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kwtestsupport GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT 120 ${ARG_PROPERTIES})
endfunction()

# kw_add_variant_gtest(<name> SOURCES ... [LIBS ...] [THREADS])
# The same tests built against each variant of the framework library; the
# tests read KwVariant to expect each variant's own behaviour.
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
