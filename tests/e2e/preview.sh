#!/usr/bin/env bash
# End to end: the saver inside windows of another program, on a virtual display.
# A small host program of the tests stands in for a screen-saver host: it makes
# 320 x 240 windows and destroys them on request. With a saver made by
# morvel-pack, this test checks that
#   1. "morvel /p ID" draws into the host's window (two screenshots of it show
#      pictures, and differ) and ends within two seconds of the window's end,
#      its extraction folder empty;
#   2. the host's settings-window command line "morvel --root --window-id ID"
#      does the same and leaves the rest of the screen unchanged;
#   3. two hosted copies at once, one through XSCREENSAVER_WINDOW and one
#      through --window-id, both show pictures, extract into folders of their
#      own, and both clean up and end on SIGTERM;
#   4. a window id that is no window ends with one line and status 1.
#
# Usage: preview.sh MORVEL MORVEL_PACK SOURCE_DIR HOST_WINDOW
set -euo pipefail

morvel=$1
pack=$2
src=$3
host_window=$4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"

work=$(mktemp -d)
pids=()  # every process this test started besides the display, by id
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  xvfb_stop
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

xvfb_start --size 800x600 || fail "no virtual display could be started"
unset WAYLAND_DISPLAY XSCREENSAVER_WINDOW
export SDL_VIDEODRIVER=x11
mkdir -m 0700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"
# A desktop that is not black, so that a window of the saver's own would show.
xsetroot -solid '#2a5d8f'

# The saver: the sample show made by the packer, so that every picture is
# extracted when it is first shown.
saver="$work/Samples.scr"
pack_args=(--runtime "$morvel" --output "$saver" --settings "$src/sample/morvel.002" --quiet
           --file "$src/sample/splash.png")
while IFS= read -r picture; do
  pack_args+=(--picture "$src/sample/$picture")
done < <(awk -F= '{ sub(/\r$/, "") } /^\[/ { inside = ($0 == "[Pictures]"); next } inside && NF > 1 { print $1 }' "$src/sample/morvel.002")
"$pack" "${pack_args[@]}" >"$work/pack.log" 2>&1 || fail "morvel-pack failed: $(cat "$work/pack.log")"
chmod +x "$saver"

# --- the host's windows ---
# start_host NAME X Y: a 320 x 240 window at X, Y; its id in HOST_ID[NAME], its
# command channel on file descriptor HOST_FD[NAME].
declare -A HOST_ID HOST_FD
start_host() {
  local name=$1 fd
  mkfifo "$work/$name.in"
  "$host_window" 320 240 "$2" "$3" <"$work/$name.in" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  exec {fd}>"$work/$name.in"
  HOST_FD[$name]=$fd
  for _ in $(seq 100); do
    [ -s "$work/$name.out" ] && break
    sleep 0.05
  done
  HOST_ID[$name]=$(head -1 "$work/$name.out")
  [ -n "${HOST_ID[$name]}" ] || fail "the host window $name did not start: $(cat "$work/$name.err")"
}
host_says() { echo "$2" >&"${HOST_FD[$1]}"; }

# --- looking at the screen ---
shot() { import -window root "$1"; }
# region SHOT X Y OUT: the 320 x 240 area of a host window at X, Y.
region() { convert "$1" -crop "320x240+$2+$3" +repage "$4"; }
# A picture rather than a plain area: the grey levels spread.
is_picture() {
  local s
  s=$(convert "$1" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  awk -v s="$s" 'BEGIN { exit !(s > 0.05) }'
}
changed() {
  local d
  d=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  d=${d%% *}
  awk -v d="$d" 'BEGIN { exit !(d > 2000) }'
}
# outside_unchanged BEFORE AFTER X Y...: the screens agree outside the host
# windows at the given places.
outside_unchanged() {
  local before=$1 after=$2 masked_b="$work/mb.png" masked_a="$work/ma.png" draw="" d
  shift 2
  while [ $# -ge 2 ]; do
    draw+="rectangle $1,$2 $(($1 + 319)),$(($2 + 239)) "
    shift 2
  done
  convert "$before" -fill black -draw "$draw" "$masked_b"
  convert "$after" -fill black -draw "$draw" "$masked_a"
  d=$(compare -metric AE "$masked_b" "$masked_a" null: 2>&1 || true)
  [ "${d%% *}" = 0 ]
}
# shows_pictures NAME PID X Y: the host window at X, Y shows a picture, and
# later another one, while PID runs.
shows_pictures() {
  local name=$1 pid=$2 x=$3 y=$4 first="" i previous
  for i in $(seq 80); do
    kill -0 "$pid" 2>/dev/null || fail "$name: the saver ended by itself: $(cat "$work/$name.log")"
    shot "$work/$name-full.png"
    region "$work/$name-full.png" "$x" "$y" "$work/$name-first.png"
    if is_picture "$work/$name-first.png"; then first="$work/$name-first.png"; break; fi
    sleep 0.5
  done
  [ -n "$first" ] || fail "$name: no picture in the host's window"
  previous=$first
  for i in 1 2 3 4 5 6 7 8; do
    sleep 1.5
    kill -0 "$pid" 2>/dev/null || fail "$name: the saver ended by itself: $(cat "$work/$name.log")"
    shot "$work/$name-full.png"
    region "$work/$name-full.png" "$x" "$y" "$work/$name-$i.png"
    is_picture "$work/$name-$i.png" || continue  # caught between two pictures
    if changed "$previous" "$work/$name-$i.png"; then return 0; fi
  done
  fail "$name: the picture in the host's window did not change"
}
# ends_within_two_seconds NAME PID: PID ends within two seconds; its status is
# left in ENDED_STATUS.
ends_within_two_seconds() {
  local deadline=$(($(date +%s%N) + 2000000000))
  while [ "$(date +%s%N)" -lt "$deadline" ]; do
    if ! kill -0 "$2" 2>/dev/null; then
      ENDED_STATUS=0
      wait "$2" || ENDED_STATUS=$?
      return 0
    fi
    sleep 0.05
  done
  fail "$1: the saver still runs two seconds later"
}
no_files_in() {
  local left
  [ -d "$1" ] || return 0
  left=$(find "$1" -type f | head -5)
  [ -z "$left" ] || fail "files left in $1: $left"
}

shot "$work/desktop.png"

# 1. The preview switch.
start_host p1 40 30
shot "$work/before-p1.png"
"$saver" /p "${HOST_ID[p1]}" >"$work/p1.log" 2>&1 &
p1=$!
pids+=("$p1")
shows_pictures p1 "$p1" 40 30
[ -n "$(find "$XDG_RUNTIME_DIR/Morvel" -type f 2>/dev/null | head -1)" ] || fail "p1: nothing was extracted"
host_says p1 destroy
ends_within_two_seconds p1 "$p1"
[ "$ENDED_STATUS" -eq 0 ] || fail "p1: ended with status $ENDED_STATUS: $(cat "$work/p1.log")"
no_files_in "$XDG_RUNTIME_DIR/Morvel"
echo "/p ID: pictures in the host's window, ended with it, nothing left"

# 2. The host's settings-window command line.
start_host p2 40 30
shot "$work/before-p2.png"
"$saver" --root --window-id "${HOST_ID[p2]}" >"$work/p2.log" 2>&1 &
p2=$!
pids+=("$p2")
shows_pictures p2 "$p2" 40 30
outside_unchanged "$work/before-p2.png" "$work/p2-full.png" 40 30 ||
  fail "p2: the screen changed outside the host's window"
own="$XDG_RUNTIME_DIR/Morvel-$p2"
[ -n "$(find "$own" -type f 2>/dev/null | head -1)" ] || fail "p2: nothing was extracted into $own"
host_says p2 destroy
ends_within_two_seconds p2 "$p2"
[ "$ENDED_STATUS" -eq 0 ] || fail "p2: ended with status $ENDED_STATUS: $(cat "$work/p2.log")"
[ ! -e "$own" ] || fail "p2: $own is still there: $(find "$own")"
echo "--root --window-id: only the host's window drawn, ended with it, its folder gone"

# 3. Two hosted copies at once, ended by SIGTERM as a host ends them.
start_host a 40 30
start_host b 440 330
shot "$work/before-ab.png"
XSCREENSAVER_WINDOW="${HOST_ID[a]}" "$saver" --root >"$work/a.log" 2>&1 &
a=$!
pids+=("$a")
"$saver" --root --window-id "${HOST_ID[b]}" >"$work/b.log" 2>&1 &
b=$!
pids+=("$b")
shows_pictures a "$a" 40 30
shows_pictures b "$b" 440 330
outside_unchanged "$work/before-ab.png" "$work/b-full.png" 40 30 440 330 ||
  fail "two copies: the screen changed outside the host's windows"
for p in "$a" "$b"; do
  [ -n "$(find "$XDG_RUNTIME_DIR/Morvel-$p" -type f 2>/dev/null | head -1)" ] ||
    fail "two copies: nothing was extracted into Morvel-$p"
done
kill -TERM "$a" "$b"
ends_within_two_seconds a "$a"
ends_within_two_seconds b "$b"
for p in "$a" "$b"; do
  [ ! -e "$XDG_RUNTIME_DIR/Morvel-$p" ] || fail "two copies: Morvel-$p is still there"
done
no_files_in "$XDG_RUNTIME_DIR/Morvel"
echo "two hosted copies: both showed pictures, both cleaned up on SIGTERM"

# 4. A window id that is no window.
status=0
"$saver" --root --window-id 0x7ffff0 >"$work/bad.out" 2>"$work/bad.err" || status=$?
[ "$status" -eq 1 ] || fail "a bad window id ended with status $status"
[ "$(wc -l <"$work/bad.err")" -eq 1 ] || fail "a bad window id said: $(cat "$work/bad.err")"
grep -q "not a window" "$work/bad.err" || fail "a bad window id said: $(cat "$work/bad.err")"
echo "a bad window id: $(cat "$work/bad.err")"
