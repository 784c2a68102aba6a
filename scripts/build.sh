#!/usr/bin/env bash
# Configures and builds every tree: the host build, the sanitizer builds that
# the tests also run in, and the armel build for the camera.
set -euo pipefail
cd "$(dirname "$0")/.."
# CMake's own CMAKE_BUILD_PARALLEL_LEVEL, when set, says how many jobs the
# builds run; every core otherwise.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "build/$dir" "$@" >/dev/null
  cmake --build "build/$dir" -j "$jobs"
}

# The host and armel builds keep the code free of warnings (KW_WERROR); the
# sanitizers' instrumentation makes GCC warn falsely, so those builds leave
# it off, as it is by default.
configure_and_build host -DKW_WERROR=ON
configure_and_build asan -DKW_SANITIZE=address,undefined
configure_and_build tsan -DKW_SANITIZE=thread
configure_and_build armel -DCMAKE_TOOLCHAIN_FILE=cmake/armel-toolchain.cmake -DKW_WERROR=ON
