#!/usr/bin/env bash
# End to end: a window's image sent a band at a time on a virtual display
# (see the helper): the exact pixels on a 24-bit screen, and no bands on a
# 16-bit one, where the window keeps SDL's own image; and a window's expose.
#
# Usage: window_bands.sh HELPER
set -euo pipefail

helper=$1
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"
trap xvfb_stop EXIT
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11

# run DEPTH MODE: the helper on a screen of that depth.
run() {
  xvfb_start --size 2048x1536 --depth "$1" || { echo "FAIL: no virtual display could be started" >&2; exit 1; }
  local status=0 out
  out=$("$helper" "$2" 2>&1) || status=$?
  xvfb_stop
  if [ "$status" -ne 0 ] || [ "$out" != ok ]; then
    echo "FAIL: on the $1-bit screen, status $status: $out" >&2
    exit 1
  fi
}
run 24 bands
run 16 none
run 24 expose
echo "the bands put the canvas's pixels exactly, a 16-bit screen gets none, and an expose shows the canvas unless a paint is due"
