#!/usr/bin/env bash
# End to end: the real program on a virtual display. It runs "morvel /s" with the
# sample pictures, once as a saver without a package (settings and pictures next
# to the program) and once as a saver made by morvel-pack; each time it takes
# screenshots a few seconds apart, checks that they show pictures and that the
# picture changed and that no OpenGL driver was loaded, sends a key press and checks that the saver ends within two
# seconds and leaves no extracted file behind.
#
# Usage: fullscreen.sh MORVEL MORVEL_PACK SOURCE_DIR
set -euo pipefail

morvel=$1
pack=$2
src=$3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"

work=$(mktemp -d)
saver=""
cleanup() {
  if [ -n "$saver" ]; then
    kill "$saver" 2>/dev/null || true
    wait "$saver" 2>/dev/null || true
  fi
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT

xvfb_start --size 800x600 || fail "no virtual display could be started"
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11

# The run's own per-user folders: the extraction folder is $XDG_RUNTIME_DIR/Morvel.
mkdir -m 0700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"
extraction="$XDG_RUNTIME_DIR/Morvel"

# A picture rather than a black or single-colour screen: the grey levels spread
# (standard deviation, 0..1) well above zero.
is_picture() {
  local s
  s=$(convert "$1" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  awk -v s="$s" 'BEGIN { exit !(s > 0.05) }'
}
# Number of pixels that differ between two screenshots.
changed() { compare -metric AE "$1" "$2" null: 2>&1 || true; }

# run_saver NAME PROGRAM: runs PROGRAM /s and checks what it shows and how it ends.
run_saver() {
  local name=$1 program=$2
  local shots="$work/$name"
  mkdir -p "$shots"
  "$program" /s >"$shots/out.log" 2>&1 &
  saver=$!

  # The splash picture shows first, the slideshow's pictures follow every few
  # seconds (three in the sample settings). A busy machine may take a while to
  # draw the first one, so wait for it, then look a few seconds apart.
  local first="" i
  for i in $(seq 60); do
    kill -0 "$saver" 2>/dev/null || fail "$name: the saver ended by itself: $(cat "$shots/out.log")"
    import -window root "$shots/first.png"
    if is_picture "$shots/first.png"; then first="$shots/first.png"; break; fi
    sleep 0.5
  done
  [ -n "$first" ] || fail "$name: no picture on the screen"

  local previous=$first changes=0 d
  for i in 1 2 3 4 5 6; do
    sleep 2.5
    kill -0 "$saver" 2>/dev/null || fail "$name: the saver ended by itself: $(cat "$shots/out.log")"
    shot_of_picture "$shots/shot-$i.png" || fail "$name: screenshot $i shows no picture"
    d=$(changed "$previous" "$shots/shot-$i.png")
    d=${d%% *}
    if awk -v d="$d" 'BEGIN { exit !(d > 10000) }'; then changes=$((changes + 1)); fi
    previous="$shots/shot-$i.png"
    [ "$changes" -ge 2 ] && break
  done
  [ "$changes" -ge 2 ] || fail "$name: the picture changed only $changes times in $i screenshots"

  # A virtual display has no graphics hardware: the saver draws into its
  # window's image and never loads an OpenGL driver (a software rasterizer
  # would cost start-up time, memory and every frame an extra copy).
  local gl
  gl=$(grep -oE '[^/ ]*(libGLX_mesa|libGL\.so|_dri\.so|swrast)[^ ]*' "/proc/$saver/maps" | sort -u | head -3 || true)
  [ -z "$gl" ] || fail "$name: an OpenGL driver is loaded on a virtual display: $gl"

  if [ "$name" = packed ]; then
    # A packed saver extracts each picture when it first shows it.
    [ -n "$(find "$extraction" -type f 2>/dev/null | head -1)" ] ||
      fail "$name: nothing was extracted while the saver ran"
  fi

  xdotool key space
  local ended=0 deadline=$(($(date +%s%N) + 2000000000))
  while [ "$(date +%s%N)" -lt "$deadline" ]; do
    if ! kill -0 "$saver" 2>/dev/null; then ended=1; break; fi
    sleep 0.05
  done
  [ "$ended" -eq 1 ] || fail "$name: the saver still runs two seconds after a key press"
  local status=0
  wait "$saver" || status=$?
  saver=""
  [ "$status" -eq 0 ] || fail "$name: the saver ended with status $status: $(cat "$shots/out.log")"

  if [ -d "$extraction" ]; then
    local left
    left=$(find "$extraction" -type f | head -5)
    [ -z "$left" ] || fail "$name: files left in the extraction folder: $left"
  fi
  echo "$name: the picture changed $changes times, the saver ended on a key"
}

# A saver without package: settings file and pictures next to the program.
plain="$work/plain"
mkdir -p "$plain"
cp "$morvel" "$plain/morvel"
cp "$src/sample/morvel.002" "$plain/morvel.002"
cp -r "$src/sample" "$plain/sample"
run_saver plain "$plain/morvel"

# The same show made into a saver by the packer.
packed="$work/packed"
mkdir -p "$packed"
pack_args=(--runtime "$morvel" --output "$packed/Samples.scr" --settings "$src/sample/morvel.002" --quiet
           --file "$src/sample/splash.png")
# The pictures in the order of the settings file's list.
while IFS= read -r picture; do
  pack_args+=(--picture "$src/sample/$picture")
done < <(awk -F= '{ sub(/\r$/, "") } /^\[/ { inside = ($0 == "[Pictures]"); next } inside && NF > 1 { print $1 }' "$src/sample/morvel.002")
"$pack" "${pack_args[@]}" >"$work/pack.log" 2>&1 || fail "morvel-pack failed: $(cat "$work/pack.log")"
chmod +x "$packed/Samples.scr"
run_saver packed "$packed/Samples.scr"
