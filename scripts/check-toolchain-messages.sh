#!/usr/bin/env bash
# Checks what configuring the camera's build says when its cross toolchain is
# missing, or lacks its strip: the missing compiler is named first, as such,
# and a toolchain without strip is refused with a message of its own, never
# with the host's strip taken in its place.
#
# Each case configures a scratch tree with cmake/armel-toolchain.cmake and
# reads what the configure printed. Exit status: 0 when every case says what
# it must, 1 otherwise.
set -uo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# configure <name> <prefix>: the configure's output, which must fail.
configure() {
  if cmake -S . -B "$scratch/$1" -DCMAKE_TOOLCHAIN_FILE=cmake/armel-toolchain.cmake \
      -DKW_ARMEL_PREFIX="$2" >"$scratch/$1.out" 2>&1; then
    echo "$1: the configure succeeded"
    status=1
  fi
}

# flat: its input on one line, every run of white space (line ends included)
# one space. CMake wraps a message at spaces to fit its lines, and where the
# breaks fall depends on the length of the paths in it (the scratch folder's,
# under TMPDIR): texts are compared flattened.
flat() {
  tr -s '[:space:]' ' '
}

# said <name> <text>: whether the configure's output holds the text (a fixed
# string, not a pattern: paths hold dots), whatever CMake's wrapping.
said() {
  local text
  text=$(printf '%s' "$2" | flat)
  flat <"$scratch/$1.out" | grep -q -F -- "$text"
}

# expect <name> <text> / refuse <name> <text>
expect() {
  said "$1" "$2" || { echo "$1: no \"$2\" in:"; cat "$scratch/$1.out"; status=1; }
}
refuse() {
  ! said "$1" "$2" || { echo "$1: \"$2\" in:"; cat "$scratch/$1.out"; status=1; }
}

configure no-toolchain "$scratch/none/arm-none-linux-gnueabi-"
expect no-toolchain "CMAKE_C_COMPILER"
refuse no-toolchain "STRIP"
refuse no-toolchain "CMAKE_MAKE_PROGRAM"

# The compilers of Debian's armel toolchain under another prefix, without strip.
mkdir -p "$scratch/bin"
for tool in gcc g++; do
  ln -s "$(command -v "arm-linux-gnueabi-$tool")" "$scratch/bin/arm-x-$tool"
done
configure no-strip "$scratch/bin/arm-x-"
expect no-strip "The cross toolchain has no strip ($scratch/bin/arm-x-strip)"

exit $status
