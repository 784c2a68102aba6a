#!/usr/bin/env bash
# Fuzzes every fuzz target with libFuzzer for SECONDS seconds each (default
# 60), one target after another, and reports what each found.
#
# Builds the tree build/fuzz first when needed (clang, KW_FUZZ=ON, with
# AddressSanitizer and UndefinedBehaviorSanitizer). Each target starts from a
# scratch copy of its corpus under build/fuzz/fuzz-runs/<time>/<target>/, so
# the corpus in the repository gains only the inputs that someone copies back
# from there. A finding (crash, time-out, memory exhaustion, leak) does not
# end the run: the target goes on fuzzing in a fresh process, and its input
# is kept in findings/. Every finding is replayed once to tell which check or
# sanitizer it meets; the findings are reported grouped by that.
#
# Exit status: 0 when nothing was found, 1 when something was, 2 for a wrong
# command line or a build that failed. CMake's own CMAKE_BUILD_PARALLEL_LEVEL,
# when set and not empty, says how many jobs the build runs (as in
# scripts/build.sh); every core otherwise.
set -uo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]] || [ $# -gt 1 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi
tree=build/fuzz
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

build_log=$(mktemp)
trap 'rm -f "$build_log"' EXIT
if [ ! -f "$tree/CMakeCache.txt" ]; then
  if ! CC=clang CXX=clang++ cmake -S . -B "$tree" -DKW_FUZZ=ON -DKW_SANITIZE=address,undefined \
      -DKW_WERROR=OFF >"$build_log" 2>&1; then
    cat "$build_log"
    exit 2
  fi
fi
if ! cmake --build "$tree" --target fuzz_targets -j "$jobs" >"$build_log" 2>&1; then
  cat "$build_log"
  exit 2
fi

# What a finding meets: the target's own check, the sanitizer's summary, or
# libFuzzer's verdict (time-out, memory).
finding_kind() {
  local program=$1 input=$2 output kind
  output=$("$program" -timeout=10 "$input" 2>&1)
  kind=$(grep -m 1 -oE 'fuzz finding at .*|SUMMARY: .*|ERROR: libFuzzer: [a-z-]+' <<<"$output")
  echo "${kind:-passes when replayed}"
}

count_files() { find "$1" -maxdepth 1 -type f | wc -l; }

# The targets' scratch files (ScopedTempDir) in memory where there is a
# tmpfs: the configuration writers sync every file they write.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

runs=$tree/fuzz-runs/$(date +%Y%m%d-%H%M%S)
status=0
summary=()
while IFS=$'\t' read -r name program corpus options; do
  [ -n "$name" ] || continue
  work=$runs/$name
  mkdir -p "$work/corpus" "$work/findings"
  cp -r "$corpus"/. "$work/corpus/"
  seeds=$(count_files "$work/corpus")
  echo "== $name: fuzzing for $seconds s from $seeds seeds ($work)"
  # shellcheck disable=SC2086 # the options are separate libFuzzer flags
  (cd "$work" && "$program" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -timeout=10 -max_total_time="$seconds" -artifact_prefix="$PWD/findings/" $options corpus \
      >fuzz.log 2>&1)
  # Fork mode's progress lines: "#<executions>: cov: ... corp: ... time: ...".
  executions=$(grep -oE '^#[0-9]+:' "$work/fuzz.log" | tail -n 1 | tr -d '#:')
  executions=${executions:-0}
  found=$(count_files "$work/findings")
  added=$(($(count_files "$work/corpus") - seeds))
  echo "$executions executions, $added new inputs in the scratch corpus, $found findings"
  if [ "$found" -gt 0 ]; then
    status=1
    for input in "$work/findings"/*; do
      echo "$(finding_kind "$program" "$input")	$input"
    done | sort | awk -F'\t' '
      { count[$1]++; if (!($1 in example)) example[$1] = $2 }
      END { for (kind in count) printf "  %d x %s\n     e.g. %s\n", count[kind], kind, example[kind] }'
  fi
  summary+=("$name: $executions executions, $found findings")
done <"$tree/fuzz-targets.txt"

echo "== summary ($seconds s a target; scratch corpora and findings under $runs)"
printf '%s\n' "${summary[@]}"
exit $status
