#!/usr/bin/env bash
# Compares the firmware update tool's XMODEM-1K sender (bench/xmodem-send)
# with lrzsz's "sx -k": each sends the same 1 MiB image to "rx -c" over the
# same kind of line, a pseudo-terminal behind bench/xmodem-relay, which times
# each transfer from the first STX to the last ACK. The two senders take
# turns; the script prints every time, the median of each and the ratio of
# the medians (target: the update tool's sender at most 1.1 times sx).
# rx answers the EOT only after waiting a second for stray bytes, so the same
# figures are also given up to the ACK of the last block.
#
# usage: bench/xmodem-vs-sx.sh [BUILD_DIR [RUNS]]     (default: build/host, 5)
#        bench/xmodem-vs-sx.sh BUILD_DIR --one ours|sx  one transfer, for an outside timer
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/host}" && pwd)
runs=${2:-5}
relay=$build/bench/xmodem-relay
sender=$build/bench/xmodem-send
# Time for a sender to get ready before rx sends its first request.
start_delay_ms=300

for tool in "$relay" "$sender"; do
  [ -x "$tool" ] || { echo "missing $tool: build the tree first" >&2; exit 2; }
done
for tool in sx rx; do
  command -v "$tool" >/dev/null || { echo "lrzsz ($tool) is needed" >&2; exit 2; }
done

work=$(mktemp -d /tmp/xmodem-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
head -c 1048576 /dev/urandom >"$work/image.bin"

# transfer ours|sx: one transfer; prints its seconds from the first STX to the
# last ACK and to the ACK of the last block.
transfer() {
  local who=$1 dir=$work/$1 line=
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && exec "$relay" "$start_delay_ms" rx -c -q received.bin >relay.out 2>relay.err) &
  local relay_pid=$!
  while [ -z "$line" ]; do
    kill -0 "$relay_pid" 2>/dev/null || { echo "xmodem-relay failed: $(cat "$dir/relay.err")" >&2; exit 1; }
    line=$(head -n 1 "$dir/relay.out")
  done
  case $who in
    ours) "$sender" "$line" "$work/image.bin" >/dev/null ;;
    sx) sx -k "$work/image.bin" <"$line" >"$line" 2>/dev/null ;;
  esac
  wait "$relay_pid"
  cmp -s "$work/image.bin" "$dir/received.bin" || { echo "$who: the image did not arrive whole" >&2; exit 1; }
  sed -n 2p "$dir/relay.out"
}

median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

if [ "$runs" = "--one" ]; then
  transfer "${3:?ours or sx}"
  exit 0
fi

ours=() ours_blocks=() theirs=() theirs_blocks=()
for ((run = 1; run <= runs; run++)); do
  read -r total blocks < <(transfer ours)
  ours+=("$total") ours_blocks+=("$blocks")
  read -r total blocks < <(transfer sx)
  theirs+=("$total") theirs_blocks+=("$blocks")
done

report() {
  local title=$1 a b
  shift
  a=$(median "${@:1:runs}")
  b=$(median "${@:runs+1}")
  echo "$title ($runs runs each, seconds)"
  echo "  XmodemSender: ${*:1:runs}  median $a"
  echo "  sx -k:        ${*:runs+1}  median $b"
  awk -v a="$a" -v b="$b" 'BEGIN { printf "  ratio XmodemSender/sx: %.3f (target <= 1.1)\n", a / b }'
}
echo "1 MiB to rx -c over a pseudo-terminal"
report "first STX to last ACK" "${ours[@]}" "${theirs[@]}"
report "first STX to the ACK of the last block" "${ours_blocks[@]}" "${theirs_blocks[@]}"
