#!/usr/bin/env bash
# Shows the saver with the sample pictures: installs what is missing, builds the
# release configuration, puts the samples next to the program (a saver without
# a package reads "morvel.002" and the pictures of "sample/" from its own
# folder) and runs "morvel /s" full screen. Any key ends it.
#
# Without a display it runs the saver on a virtual one (Xvfb) for a few seconds,
# writes what was shown to build/demo/ as PNG screenshots, and adds an animated
# picture of a few transitions (transitions.gif).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/deps.sh

jobs=${MORVEL_JOBS:-$(nproc)}
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVEL_BUILD_TESTS=OFF -DMORVEL_BUILD_BENCH=OFF >/dev/null
# Everything the README uses: the run-time, its decoder library and the tools.
cmake --build "$build" -j "$jobs"

bin="$build/src"
cp sample/morvel.002 "$bin/morvel.002"
rm -rf "$bin/sample"
cp -r sample "$bin/sample"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: running the saver full screen; press any key to end it"
  exec "$bin/morvel" /s
fi

# No display: a virtual one on the first free display number.
display=""
for n in $(seq 90 160); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=":$n"
    break
  fi
done
[ -n "$display" ] || { echo "demo: no free display number for Xvfb" >&2; exit 1; }

out="$root/build/demo"
mkdir -p "$out"
rm -f "$out"/shot-*.png

Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
saver=""
cleanup() {
  [ -n "$saver" ] && kill "$saver" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

export DISPLAY="$display"
for _ in $(seq 50); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "demo: Xvfb did not start on $display" >&2; exit 1; }

"$bin/morvel" /s &
saver=$!

# Wait for the first picture (the splash), then take a shot every two seconds:
# that catches a few pictures and, with luck, a transition half-way.
for _ in $(seq 60); do
  import -window root "$out/shot-1.png"
  spread=$(convert "$out/shot-1.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' && break
  kill -0 "$saver" 2>/dev/null || { echo "demo: the saver ended by itself" >&2; exit 1; }
  sleep 0.5
done
for i in 2 3 4 5 6; do
  sleep 2
  import -window root "$out/shot-$i.png"
done

xdotool key space
for _ in $(seq 20); do
  kill -0 "$saver" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$saver" 2>/dev/null; then
  echo "demo: the saver did not end on a key press" >&2
else
  wait "$saver" || true
  saver=""
fi

# Screenshots rarely catch a transition half-way: an animated picture of a few
# transitions, frame by frame, shows them.
scripts/transitions.sh "$build/tools/render/morvel-render" "$out/transitions.gif"

echo "demo: no display here, so the saver ran on Xvfb ($display); screenshots are in $out:"
ls -1 "$out"/shot-*.png "$out/transitions.gif"
