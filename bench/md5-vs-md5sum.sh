#!/usr/bin/env bash
# Compares the integrity tool's digest (getFileMD5Code, through
# bench/md5-digest) with coreutils' md5sum on the same files, warm cache:
#   - one file of 256 MiB;
#   - 200 files of 4 KiB, each run digesting the whole set 25 times over
#     (5000 files a run), so that starting the process does not hide the reads.
# Both tools take turns; every run is timed from outside, the digests are
# checked to agree, and the script prints each tool's median throughput and
# their ratio (target: the tool at least 0.95 of md5sum on each).
#
# usage: bench/md5-vs-md5sum.sh [BUILD_DIR [RUNS]]     (default: build/host, 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/host}" && pwd)
runs=${2:-5}
digest=$build/bench/md5-digest
small_count=200
small_size=4096
small_rounds=25

[ -x "$digest" ] || { echo "missing $digest: build the tree first" >&2; exit 2; }
command -v md5sum >/dev/null || { echo "md5sum is needed" >&2; exit 2; }

work=$(mktemp -d /tmp/md5-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
head -c $((256 * 1024 * 1024)) /dev/urandom >"$work/large.bin"
mkdir "$work/small"
for i in $(seq -w 1 "$small_count"); do
  head -c "$small_size" /dev/urandom >"$work/small/$i.bin"
done
small_files=()
for _ in $(seq "$small_rounds"); do
  small_files+=("$work"/small/*.bin)
done

# run ours|md5sum FILE...: digests the files, prints the seconds taken.
run() {
  local who=$1; shift
  local start end
  start=$(date +%s%N)
  case $who in
    ours) "$digest" "$@" >"$work/$who.out" ;;
    md5sum) md5sum "$@" >"$work/$who.out" ;;
  esac
  end=$(date +%s%N)
  echo "$(( end - start ))" | awk '{ printf "%.4f\n", $1 / 1e9 }'
}

agree() {
  cmp -s <(awk '{ print toupper($1) }' "$work/md5sum.out") <(awk '{ print $1 }' "$work/ours.out") ||
    { echo "the digests differ" >&2; exit 1; }
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# compare NAME BYTES FILE...: warms the cache, times both tools RUNS times each, prints the figures.
compare() {
  local name=$1 bytes=$2; shift 2
  run md5sum "$@" >/dev/null
  run ours "$@" >/dev/null
  agree
  local ours=() theirs=()
  for _ in $(seq "$runs"); do
    theirs+=("$(run md5sum "$@")")
    ours+=("$(run ours "$@")")
  done
  local ours_median theirs_median
  ours_median=$(median "${ours[@]}")
  theirs_median=$(median "${theirs[@]}")
  echo "$name:"
  echo "  getFileMD5Code s: ${ours[*]}"
  echo "  md5sum s:         ${theirs[*]}"
  awk -v b="$bytes" -v o="$ours_median" -v t="$theirs_median" 'BEGIN {
    printf "  getFileMD5Code %.1f MiB/s, md5sum %.1f MiB/s, ratio %.3f (target >= 0.95)\n",
           b / o / 1048576, b / t / 1048576, t / o }'
}

compare "256 MiB file" $((256 * 1024 * 1024)) "$work/large.bin"
compare "$small_count files of 4 KiB (x$small_rounds)" $((small_count * small_size * small_rounds)) "${small_files[@]}"
