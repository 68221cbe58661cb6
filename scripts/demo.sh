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
cmake --preset release >/dev/null
# Everything the README uses: the run-time, its decoder library and the tools.
cmake --build --preset release -j "$jobs"

bin="$build/src"
cp sample/morvel.002 "$bin/morvel.002"
rm -rf "$bin/sample"
cp -r sample "$bin/sample"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: running the saver full screen; press any key to end it"
  exec "$bin/morvel" /s
fi

# No display: a virtual one.
source scripts/lib/xvfb.sh

out="$root/build/demo"
mkdir -p "$out"
rm -f "$out"/shot-*.png

saver=""
cleanup() {
  if [ -n "$saver" ]; then
    kill "$saver" 2>/dev/null || true
    wait "$saver" 2>/dev/null || true
  fi
  xvfb_stop
}
trap cleanup EXIT
xvfb_start --size 1280x720 || exit 1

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

echo "demo: no display here, so the saver ran on Xvfb ($XVFB_DISPLAY); screenshots are in $out:"
ls -1 "$out"/shot-*.png "$out/transitions.gif"
