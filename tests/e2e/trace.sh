#!/usr/bin/env bash
# End to end: the start-up trace of the real program on a virtual display. With
# MORVEL_TRACE=1 the program writes a line for every phase of its start and for
# the frames of its transitions; without it, the same show writes no trace line.
#
# Usage: trace.sh MORVEL SOURCE_DIR
set -euo pipefail

morvel=$1
src=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"

work=$(mktemp -d)
saver=""

cleanup() {
  if [ -n "$saver" ]; then kill "$saver" 2>/dev/null || true; wait "$saver" 2>/dev/null || true; fi
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT

xvfb_start --size 320x240 || fail "no virtual display could be started"
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11
mkdir -m 0700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"

# Two pictures, one second each, the fastest transitions.
saverdir="$work/saver"
mkdir -p "$saverdir/sample"
cp "$morvel" "$saverdir/morvel"
cp "$src/sample/evening-hills.jpg" "$src/sample/checkers.jpg" "$saverdir/sample/"
printf '[Set]\nImageInterval=1\nImageSequence=0\nEffectSpeed2=2\nShowSplash=0\nPlayMusic=0\n[Pictures]\nevening-hills.jpg=1\ncheckers.jpg=1\n' \
  >"$saverdir/morvel.002"

# run_saver LOG SECONDS [ENV...]: runs the saver for at most SECONDS, or until
# its third transition has started when the trace is on.
run_saver() {
  local log=$1 seconds=$2
  shift 2
  env "$@" "$saverdir/morvel" /s 2>"$log" &
  saver=$!
  local deadline=$(($(date +%s) + seconds))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    kill -0 "$saver" 2>/dev/null || fail "the saver ended by itself: $(cat "$log")"
    [ "$(grep -c ' first-frame ' "$log" || true)" -ge 3 ] && break
    sleep 0.2
  done
  import -window root "$log.png"
  kill "$saver"
  wait "$saver" 2>/dev/null || true
  saver=""
}

start=$(date +%s)
run_saver "$work/on.log" 60 MORVEL_TRACE=1
elapsed=$(($(date +%s) - start))
for phase in lock package settings lists decode-ahead display window-shown picture-decoded picture-prepared first-frame frame; do
  grep -Eq "^morvel-trace [0-9]+\.[0-9]{3} $phase( |\$)" "$work/on.log" ||
    fail "no \"$phase\" line in the trace: $(cat "$work/on.log")"
done
# Each phase of the start comes once, in this order.
order=$(awk '$1 == "morvel-trace" && !seen[$3]++ { print $3 }' "$work/on.log" | grep -vE '^(frame|first-frame)$' | tr '\n' ' ')
[ "$order" = "lock package settings lists decode-ahead display window-shown picture-decoded picture-prepared " ] ||
  fail "start-up phases out of order: $order"
# The first picture starts to decode before the display opens, for a window of
# the screen's size, asked of the server before SDL opens it.
grep -Eq '^morvel-trace [0-9.]+ decode-ahead 320x240$' "$work/on.log" || fail "no decode ahead for 320x240: $(cat "$work/on.log")"
# A frame line gives its lateness, the transition's Delay (20 ms at speed 2)
# and, as this display's window holds every frame after a transition's first,
# how long before its time the frame was ready.
frame_line='^morvel-trace [0-9.]+ frame -?[0-9]+\.[0-9]{3} 20 -?[0-9]+\.[0-9]{3}$'
grep -Eq "$frame_line" "$work/on.log" || fail "no frame lateness in the trace"
if grep -E '^morvel-trace [0-9.]+ frame ' "$work/on.log" | grep -Evq "$frame_line"; then
  fail "frame lines without their lateness, Delay and readiness: $(grep ' frame ' "$work/on.log" | grep -Ev "$frame_line")"
fi

# The same show, as long again and more, without the variable and with it set to 0.
run_saver "$work/off.log" $((elapsed + 2))
run_saver "$work/zero.log" $((elapsed + 2)) MORVEL_TRACE=0
# A picture rather than a black screen: the show ran as far as with the trace.
is_picture() {
  local s
  s=$(convert "$1" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  awk -v s="$s" 'BEGIN { exit !(s > 0.05) }'
}
for log in off zero; do
  if grep -q 'morvel-trace' "$work/$log.log"; then fail "trace lines with the trace $log: $(cat "$work/$log.log")"; fi
  is_picture "$work/$log.log.png" || fail "no picture on the screen with the trace $log"
done
echo "trace: every phase named when on, silent when off"
