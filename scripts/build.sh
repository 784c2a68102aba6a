#!/usr/bin/env bash
# Configures and builds every tree: the host build, the sanitizer builds that
# the tests also run in, and the armel build for the camera.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "build/$dir" "$@" >/dev/null
  cmake --build "build/$dir" -j "$jobs"
}

configure_and_build host
# The sanitizers' instrumentation makes GCC warn falsely; the host and armel
# builds keep the code free of warnings.
configure_and_build asan -DKW_SANITIZE=address,undefined -DKW_WERROR=OFF
configure_and_build tsan -DKW_SANITIZE=thread -DKW_WERROR=OFF
configure_and_build armel -DCMAKE_TOOLCHAIN_FILE=cmake/armel-toolchain.cmake
