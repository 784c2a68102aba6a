#!/usr/bin/env bash
# Unpacks Debian's armel libxml2, the strict XML reader that the tests hold
# the XML layer against, with the libraries it loads, into
# build/armel-test-root, where the armel tree finds it (KW_ARMEL_TEST_ROOT in
# cmake/armel-toolchain.cmake). Only the armel tests link it.
#
# The packages are unpacked, not installed: installed, every library they
# share with the host (liblzma5, zlib1g, ...) would have to stand at one
# version for both architectures, and Debian's armel packages may lag behind
# the host's, which apt would then downgrade or remove. Needs the armel
# package lists (scripts/setup.sh adds the architecture). Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

root=build/armel-test-root
packages=(libxml2-dev:armel libxml2:armel libicu72:armel liblzma5:armel zlib1g:armel)
[ -e "$root/.unpacked" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt fetches as its own user where it may write.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
  chown _apt "$work"
fi
(cd "$work" && apt-get download "${packages[@]}")
rm -rf "$root"
mkdir -p "$root"
for deb in "$work"/*.deb; do
  dpkg-deb -x "$deb" "$root"
done
touch "$root/.unpacked"
