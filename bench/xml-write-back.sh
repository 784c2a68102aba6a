#!/usr/bin/env bash
# Times the configuration tool's write-back (bench/xml-write-back) against the
# XML library's own parse of the same bytes, on configuration files of
# 64 KiB, 256 KiB and 1 MiB in two charsets. Each child of the root holds a
# value of a raw character and a character reference above 0x7F, every
# character another:
#   <Configure name="n7" a="<raw character>&#x<another one>;" />
# so that each printed run of bytes above 0x7F is one of the text's own runs
# joined with a decoded reference, the case in which the write-back must
# find the text's own bytes inside new ones.
#   - UTF-8: labelled "utf-8", opened with ENCODING_UTF8; the references come
#     in as UTF-8.
#   - GBK: labelled "GBK", opened with ENCODING_UTF8 as every program opens
#     a file: the text is held as GBK bytes, each reference put in as GBK's
#     two bytes for its character. GBK's 20,902 ideographs of U+4E00..U+9FA5 are too few for a
#     1 MiB file of such lines without a character twice, so each GBK child
#     also carries an ASCII attribute of 62 bytes ("note"): 40 % as many
#     values per byte as in the UTF-8 files.
# For each file the script prints the best of RUNS of the parse, of the open
# for update and of the close (print, read-back check, write), and the ratio
# of the close to the parse (target: flat from 64 KiB to 1 MiB, and at most
# 10). An open or a close that fails stops it with the tool's reason.
#
# usage: bench/xml-write-back.sh [BUILD_DIR [RUNS]]     (default: build/host, 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/host}" && pwd)
runs=${2:-5}
tool=$build/bench/xml-write-back

[ -x "$tool" ] || { echo "missing $tool: build the tree first" >&2; exit 2; }
for needed in iconv xmllint; do
  command -v "$needed" >/dev/null || { echo "$needed is needed" >&2; exit 2; }
done

work=$(mktemp -d /tmp/xml-write-back.XXXXXX)
trap 'rm -rf "$work"' EXIT

# generate utf8|gbk BYTES FILE: a configuration file of about BYTES bytes
# (not less) in that charset. awk writes the text in UTF-8, counting each
# raw character as the bytes it takes in the file's charset; a GBK file is
# then converted by iconv, which leaves the ASCII (the references among it)
# as it is. Two characters go to each child, so that none repeats: for UTF-8
# taken in turn from U+4E00..U+9FFF, U+3400..U+4DBF and U+20000..U+2A6DF,
# for GBK from U+4E00..U+9FA5, all of which GBK has. The value of the last
# child, as its characters in UTF-8, goes to FILE.last.
generate() {
  local charset=$1 label=utf-8 note=
  if [ "$charset" = gbk ]; then
    label=GBK
    note=' note="abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"'
  fi
  LC_ALL=C awk -v target="$2" -v charset="$charset" -v label="$label" -v note="$note" -v last="$3.last" '
    function utf8(cp) {
      if (cp < 65536)
        return sprintf("%c%c%c", 224 + int(cp / 4096), 128 + int(cp / 64) % 64, 128 + cp % 64)
      return sprintf("%c%c%c%c", 240 + int(cp / 262144), 128 + int(cp / 4096) % 64,
                     128 + int(cp / 64) % 64, 128 + cp % 64)
    }
    function character(k) {
      if (charset == "gbk") {
        if (k > 40869 - 19968) { print "GBK has no more characters for " target " bytes" > "/dev/stderr"; exit 1 }
        return 19968 + k                        # U+4E00..U+9FA5
      }
      if (k < 20992) return 19968 + k           # U+4E00..U+9FFF
      if (k < 27584) return 13312 + k - 20992   # U+3400..U+4DBF
      return 131072 + k - 27584                 # U+20000..
    }
    # The bytes the character takes in the file.
    function size_in_file(cp) {
      if (charset == "gbk") return 2
      return cp < 65536 ? 3 : 4
    }
    BEGIN {
      head = "<?xml version=\"1.0\" encoding=\"" label "\"?>\n<Configure name=\"HardwareConfig\">\n"
      tail = "</Configure>\n"
      printf "%s", head
      size = length(head) + length(tail)
      for (n = 0; size < target; ++n) {
        raw = character(2 * n)
        reference = character(2 * n + 1)
        line = sprintf("\t<Configure name=\"n%d\"%s a=\"%s&#x%X;\" />\n", n, note, utf8(raw), reference)
        printf "%s", line
        size += length(line) - length(utf8(raw)) + size_in_file(raw)
      }
      printf "%s", tail
      printf "%s%s\n", utf8(raw), utf8(reference) > last
    }' >"$3.utf8"
  if [ "$charset" = gbk ]; then
    iconv -f UTF-8 -t GBK "$3.utf8" >"$3"
    rm "$3.utf8"
  else
    mv "$3.utf8" "$3"
  fi
}

# check FILE: xmllint reads the file whole, and its last child's value as
# the two characters it was made of.
check() {
  xmllint --noout "$1" || { echo "$1: xmllint does not read it whole" >&2; exit 1; }
  local value
  value=$(xmllint --xpath 'string(/Configure/Configure[last()]/@a)' "$1")
  [ "$value" = "$(cat "$1.last")" ] ||
    { echo "$1: xmllint reads the last value as \"$value\", not \"$(cat "$1.last")\"" >&2; exit 1; }
}

echo "best of $runs runs, seconds; ratio = close / parse (target: flat, at most 10)"
printf '%-7s %10s %10s %10s %10s %8s\n' charset bytes parse open close ratio
for charset in utf8 gbk; do
  files=()
  for kib in 64 256 1024; do
    file=$work/$charset-$kib.xml
    generate "$charset" $((kib * 1024)) "$file"
    check "$file"
    files+=("$file")
  done
  case $charset in
    utf8) name=UTF-8 ;;
    gbk) name=GBK ;;
  esac
  "$tool" "$runs" "${files[@]}" |
    awk -v name="$name" '{ printf "%-7s %10d %10.5f %10.5f %10.5f %8.2f\n", name, $1, $2, $3, $4, $4 / $2 }'
done
