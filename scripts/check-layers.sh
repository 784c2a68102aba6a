#!/usr/bin/env bash
# Checks the layering of the framework library: every folder of technic/
# includes only from itself and from the folders it stands on (LAYER_USES).
#
# Every C/C++ source and header under technic/<folder>/ is read, its tests/
# and fuzz/ folders included. An include of a framework header names its
# folder from the one include root technic/ ("io/File.h"), also within its
# own folder. Tests and fuzz targets may include by bare name the files
# beside them and the shared test pieces (tests/support, tests/harness,
# tests/fuzz).
#
# Prints file:line, what is wrong and the include for every offence.
# Exit status: 0 when the layering holds, 1 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each folder and the folders it may include from, besides itself.
declare -A LAYER_USES=(
  [core]=""
  [text]="core"
  [io]="core text"
  [log]="core text io"
  [system]="core text io log"
  [thread]="core text io log system"
  [serial]="core text io"
  [xml]="core text io"
  [device]="core text io xml"
)
ROOT=technic
TEST_PIECES=(tests/support tests/harness tests/fuzz)

status=0
offence() { # where, what[, include]
  printf '%s: %s%s\n' "$1" "$2" "${3:+: $3}"
  status=1
}

is_test_piece() {
  local dir
  for dir in "${TEST_PIECES[@]}"; do
    [[ -f $dir/$1 ]] && return 0
  done
  return 1
}

check_include() { # file, layer, line number, quote, include
  local file=$1 layer=$2 where="$1:$3" quote=$4 inc=$5 top
  if [[ $inc != */* ]]; then
    # A bare quoted name: in a test, a file beside it or a shared test piece.
    [[ $quote == '<' ]] && return
    if [[ $file == */tests/* || $file == */fuzz/* ]]; then
      [[ -f $(dirname "$file")/$inc ]] && return
      is_test_piece "$inc" && return
    fi
    offence "$where" "names no folder" "$inc"
    return
  fi
  top=${inc%%/*}
  if [[ -z ${LAYER_USES[$top]+set} ]]; then
    [[ $quote == '<' ]] && return
    offence "$where" "names no folder of $ROOT/" "$inc"
  elif [[ $quote == '<' && ! -e $ROOT/$inc ]]; then
    return # a system header that happens to share the folder's name
  elif [[ /$inc/ == */../* || /$inc/ == */./* || ! -f $ROOT/$inc ]]; then
    offence "$where" "is no file under $ROOT/" "$inc"
  elif [[ $top != "$layer" && " ${LAYER_USES[$layer]} " != *" $top "* ]]; then
    offence "$where" "$layer may not include from $top" "$inc"
  fi
}

include_line='^([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]+)[">]'
count=0
while IFS= read -r -d '' file; do
  count=$((count + 1))
  rel=${file#"$ROOT"/}
  layer=${rel%%/*}
  if [[ $rel != */* || -z ${LAYER_USES[$layer]+set} ]]; then
    offence "$file" "lies in no folder of the layer map"
    continue
  fi
  while IFS= read -r hit; do
    [[ $hit =~ $include_line ]] || continue
    check_include "$file" "$layer" "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}" "${BASH_REMATCH[3]}"
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$ROOT" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) \
  -print0 | sort -z)

if [ "$status" -eq 0 ]; then
  echo "check-layers: $count files, every include within the layer map"
fi
exit "$status"
