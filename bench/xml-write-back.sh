#!/usr/bin/env bash
# Times the configuration tool's write-back (bench/xml-write-back) against the
# XML library's own parse of the same bytes, on UTF-8 configuration files of
# 64 KiB, 256 KiB and 1 MiB. Each child of the root holds a value of a raw
# character and a character reference above 0x7F, every character another:
#   <Configure name="n7" a="<raw character>&#x<another one>;" />
# so that each printed run of bytes above 0x7F is one of the text's own runs
# joined with a decoded reference, the case in which the write-back must
# find the text's own bytes inside new ones. For each size the script prints
# the best of RUNS of the parse, of the open for update and of the close
# (print, read-back check, write), and the ratio of the close to the parse
# (target: flat from 64 KiB to 1 MiB, and at most 10).
#
# usage: bench/xml-write-back.sh [BUILD_DIR [RUNS]]     (default: build/host, 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/host}" && pwd)
runs=${2:-5}
tool=$build/bench/xml-write-back

[ -x "$tool" ] || { echo "missing $tool: build the tree first" >&2; exit 2; }

work=$(mktemp -d /tmp/xml-write-back.XXXXXX)
trap 'rm -rf "$work"' EXIT

# generate BYTES FILE: a configuration file of about BYTES bytes (not less).
# The characters are taken in turn from U+4E00..U+9FFF, U+3400..U+4DBF and
# U+20000..U+2A6DF, two for each child, so that none repeats.
generate() {
  LC_ALL=C awk -v target="$1" '
    function utf8(cp) {
      if (cp < 65536)
        return sprintf("%c%c%c", 224 + int(cp / 4096), 128 + int(cp / 64) % 64, 128 + cp % 64)
      return sprintf("%c%c%c%c", 240 + int(cp / 262144), 128 + int(cp / 4096) % 64,
                     128 + int(cp / 64) % 64, 128 + cp % 64)
    }
    function character(k) {
      if (k < 20992) return 19968 + k           # U+4E00..U+9FFF
      if (k < 27584) return 13312 + k - 20992   # U+3400..U+4DBF
      return 131072 + k - 27584                 # U+20000..
    }
    BEGIN {
      head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Configure name=\"HardwareConfig\">\n"
      tail = "</Configure>\n"
      printf "%s", head
      size = length(head) + length(tail)
      for (n = 0; size < target; ++n) {
        line = sprintf("\t<Configure name=\"n%d\" a=\"%s&#x%X;\" />\n", n, utf8(character(2 * n)), character(2 * n + 1))
        printf "%s", line
        size += length(line)
      }
      printf "%s", tail
    }' >"$2"
}

files=()
for kib in 64 256 1024; do
  generate $((kib * 1024)) "$work/$kib.xml"
  files+=("$work/$kib.xml")
done

echo "best of $runs runs, seconds; ratio = close / parse (target: flat, at most 10)"
printf '%10s %10s %10s %10s %8s\n' bytes parse open close ratio
"$tool" "$runs" "${files[@]}" | awk '{ printf "%10d %10.5f %10.5f %10.5f %8.2f\n", $1, $2, $3, $4, $4 / $2 }'
