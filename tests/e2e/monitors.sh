#!/usr/bin/env bash
# End to end on two monitors: an X server with the dummy video driver and two
# outputs side by side (1024 x 768, and 800 x 600 to its right). "morvel /s" with
# the sample pictures must show a picture on both monitors, the one on the
# second being the first monitor's picture stretched to its size, and end on a
# key press within two seconds.
#
# Starting an X server with a real driver needs root; without it the test is
# skipped (status 77).
#
# Usage: monitors.sh MORVEL SOURCE_DIR
set -euo pipefail

morvel=$1
src=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the dummy X server needs root"
  exit 77
fi
command -v Xorg >/dev/null || fail "Xorg is missing (scripts/deps.sh installs it)"

# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"

work=$(mktemp -d)
xorg=""
saver=""
cleanup() {
  if [ -n "$saver" ]; then kill "$saver" 2>/dev/null || true; fi
  if [ -n "$xorg" ]; then kill "$xorg" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/xorg.conf" <<'CONF'
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3200 1200
  EndSubSection
EndSection
CONF
mkdir "$work/confdir"

# start_two_monitors: the server on a free display number, DISPLAY set, and
# its two outputs placed side by side. The server picks the number itself and
# writes it to the given descriptor once it accepts clients, so two tests
# starting servers at once never share one.
start_two_monitors() {
  local number
  Xorg -displayfd 3 -config "$work/xorg.conf" -configdir "$work/confdir" -noreset -nolisten tcp \
    -logfile "$work/xorg.log" 3>"$work/display-number" >"$work/xorg.out" 2>&1 &
  xorg=$!
  number=$(x_display_number "$work/display-number" "$xorg")
  [ -n "$number" ] || fail "the dummy X server did not start: $(tail -5 "$work/xorg.log" 2>/dev/null)"
  export DISPLAY=":$number"
  xrandr --newmode "800x600_t" 40.00 800 840 968 1056 600 601 605 628
  xrandr --addmode DUMMY1 800x600_t
  xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 --output DUMMY1 --mode 800x600_t --pos 1024x0
  [ "$(xrandr --listmonitors | head -1)" = "Monitors: 2" ] || fail "two monitors expected: $(xrandr --listmonitors)"
}

start_two_monitors
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11
mkdir -m 0700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"

is_picture() {
  local s
  s=$(convert "$1" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  awk -v s="$s" 'BEGIN { exit !(s > 0.05) }'
}
# How far apart two pictures of the same size are (0 the same, 1 opposite).
distance() { { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -n 's/.*(\(.*\)).*/\1/p'; }

plain="$work/plain"
mkdir -p "$plain"
cp "$morvel" "$plain/morvel"
cp "$src/sample/morvel.002" "$plain/morvel.002"
cp -r "$src/sample" "$plain/sample"
"$plain/morvel" /s >"$work/saver.log" 2>&1 &
saver=$!

# Both monitors from one screenshot. The copy follows the first monitor every
# 25 ms, so during a transition the two may be a frame apart: look until a
# screenshot falls between two transitions.
matched=0
for i in $(seq 60); do
  kill -0 "$saver" 2>/dev/null || fail "the saver ended by itself: $(cat "$work/saver.log")"
  import -window root "$work/root.png"
  convert "$work/root.png" -crop 1024x768+0+0 +repage "$work/first.png"
  convert "$work/root.png" -crop 800x600+1024+0 +repage "$work/second.png"
  if is_picture "$work/first.png" && is_picture "$work/second.png"; then
    convert "$work/first.png" -sample '800x600!' "$work/expected.png"
    d=$(distance "$work/expected.png" "$work/second.png")
    if awk -v d="$d" 'BEGIN { exit !(d < 0.05) }'; then matched=1; break; fi
  fi
  sleep 0.5
done
[ "$matched" -eq 1 ] || fail "the second monitor never showed the first one's picture stretched (last distance ${d:-none})"
echo "both monitors show a picture; the second is the first stretched to 800 x 600 (distance $d)"

xdotool key space
deadline=$(($(date +%s%N) + 2000000000))
while kill -0 "$saver" 2>/dev/null; do
  [ "$(date +%s%N)" -lt "$deadline" ] || fail "the saver still runs two seconds after a key press"
  sleep 0.05
done
status=0
wait "$saver" || status=$?
saver=""
[ "$status" -eq 0 ] || fail "the saver ended with status $status: $(cat "$work/saver.log")"
echo "the saver ended on a key"
