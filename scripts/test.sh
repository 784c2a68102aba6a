#!/usr/bin/env bash
# Runs the tests of every tree, as the README's table of trees says: every
# test of the host build, of the AddressSanitizer and UndefinedBehaviorSanitizer
# build and of the armel build (under qemu-arm), and the thread tests (label
# "threads") under ThreadSanitizer. Ends with one line of totals.
set -uo pipefail
cd "$(dirname "$0")/.."
# CTest's own CTEST_PARALLEL_LEVEL, when set, says how many tests run at
# once; as many as there are cores otherwise.
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
passed=0
failed=0
status=0

run_ctest() {
  local dir=$1; shift
  echo "== $dir"
  local log
  log=$(mktemp)
  ctest --test-dir "build/$dir" --output-on-failure -j "$jobs" "$@" 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  # "100% tests passed, 0 tests failed out of 156"
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then
    echo "$dir: no test summary"
    status=1
  else
    bad=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  fi
  rm -f "$log"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1

run_ctest host
run_ctest asan
# ctest -L takes a regular expression: anchored, it names one label.
run_ctest tsan -L '^threads$'
run_ctest armel

echo "all: $passed passed, $failed failed"
exit $status
