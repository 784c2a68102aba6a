#!/usr/bin/env bash
# Runs every test: the host build, the unit tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the thread tests under ThreadSanitizer, and the
# armel unit tests under qemu-arm. Ends with one line of totals.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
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
run_ctest asan -L unit
run_ctest tsan -L unit-threads
run_ctest armel -L unit

echo "all: $passed passed, $failed failed"
exit $status
