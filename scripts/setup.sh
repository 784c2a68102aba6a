#!/usr/bin/env bash
# Installs every Debian package that the build and the tests need, then
# builds the host, sanitizer and armel trees. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

HOST_PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev
  libtinyxml-dev
  lrzsz socat util-linux coreutils file
  # xmllint, the strict XML reader that the XML layer's tests compare with,
  # and its library, which the tests and the XML fuzz target read files with.
  libxml2-utils libxml2-dev
  # scripts/fuzz.sh: clang, and libFuzzer's runtime (with the sanitizers').
  clang libclang-rt-dev
)
ARMEL_TOOLCHAIN=(g++-arm-linux-gnueabi qemu-user)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
apt_install() {
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y --no-install-recommends "$@"
}
missing() {
  local p out=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || out+=("$p")
  done
  echo "${out[@]:-}"
}

need=$(missing "${HOST_PACKAGES[@]}" "${ARMEL_TOOLCHAIN[@]}" libc6:armel libtinyxml-dev:armel libgtest-dev:armel)
if [ -n "$need" ]; then
  if ! dpkg --print-foreign-architectures | grep -qx armel; then
    as_root dpkg --add-architecture armel
  fi
  as_root apt-get update
  apt_install "${HOST_PACKAGES[@]}" "${ARMEL_TOOLCHAIN[@]}"
  # The resolver refuses the armel libraries unless the armel libc comes first.
  apt_install libc6:armel
  apt_install libtinyxml-dev:armel libgtest-dev:armel
fi

# libxml2 for the armel tree's tests, unpacked rather than installed.
scripts/armel-test-libraries.sh

scripts/build.sh
