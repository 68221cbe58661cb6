#!/usr/bin/env bash
# End to end: X11 errors about a window that went with its host stay quiet up
# to the end of the program, also after SDL has quit (see the helper).
#
# Usage: quiet_x_errors.sh HELPER
set -euo pipefail

helper=$1
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"
trap xvfb_stop EXIT
xvfb_start --size 320x240 || { echo "FAIL: no virtual display could be started" >&2; exit 1; }
unset WAYLAND_DISPLAY

status=0
out=$("$helper" 2>&1) || status=$?
if [ "$status" -ne 0 ] || [ "$out" != quiet ]; then
  echo "FAIL: the helper ended with status $status: $out" >&2
  exit 1
fi
echo "an error about a gone child window stayed quiet after SDL quit"
