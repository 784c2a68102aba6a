# Fuzz targets for the parsers of outside input (frames, configuration and
# image files, texts and command-line words).
#
# kw_add_fuzz_target(<name> SOURCES ... [LIBS ...] CORPUS <folder> [FUZZ_OPTIONS <flag>...])
# One executable whose sources define LLVMFuzzerTestOneInput; CORPUS is its
# seed corpus, a folder of input files relative to the calling folder.
#   - In every tree it is linked with the replay driver (tests/fuzz), and the
#     CTest "<name>.replay" (label "fuzz-replay") feeds it every file of the corpus.
#   - With KW_FUZZ=ON (clang) the same sources are linked with libFuzzer
#     instead; the replay then runs through libFuzzer (-runs=0), and
#     scripts/fuzz.sh fuzzes the target with FUZZ_OPTIONS (libFuzzer flags
#     such as -max_len=...), starting from a scratch copy of the corpus.
# Every target belongs to the custom target "fuzz_targets", and the tree's
# fuzz-targets.txt lists each one (name, program, corpus, options; TAB between)
# for scripts/fuzz.sh.

option(KW_FUZZ "Build the fuzz targets for libFuzzer (needs clang)" OFF)

if(KW_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KW_FUZZ=ON needs clang: configure with CC=clang CXX=clang++ (scripts/fuzz.sh does)")
  endif()
  # Coverage feedback from every library the targets link, not only from the targets.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

add_custom_target(fuzz_targets)
set_property(GLOBAL PROPERTY KW_FUZZ_MANIFEST "")

function(kw_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS;FUZZ_OPTIONS" ${ARGN})
  if(NOT ARG_SOURCES OR NOT ARG_CORPUS)
    message(FATAL_ERROR "kw_add_fuzz_target(${name}): SOURCES and CORPUS are required")
  endif()
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_CORPUS})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "kw_add_fuzz_target(${name}): no corpus folder ${corpus}")
  endif()

  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kw_fuzz_support)
  if(KW_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}.replay COMMAND ${name} -runs=0 ${corpus})
  else()
    target_link_libraries(${name} PRIVATE kw_fuzz_replay)
    add_test(NAME ${name}.replay COMMAND ${name} ${corpus})
  endif()
  set_tests_properties(${name}.replay PROPERTIES LABELS fuzz-replay TIMEOUT 300)

  add_dependencies(fuzz_targets ${name})
  string(REPLACE ";" " " options "${ARG_FUZZ_OPTIONS}")
  set_property(GLOBAL APPEND PROPERTY KW_FUZZ_MANIFEST "${name}\t$<TARGET_FILE:${name}>\t${corpus}\t${options}")
endfunction()

# Writes fuzz-targets.txt once every folder has added its targets.
function(kw_write_fuzz_manifest)
  get_property(entries GLOBAL PROPERTY KW_FUZZ_MANIFEST)
  list(JOIN entries "\n" content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${content}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kw_write_fuzz_manifest)
