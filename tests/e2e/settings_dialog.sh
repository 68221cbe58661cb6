#!/usr/bin/env bash
# End to end: the settings dialog as a person uses it. A saver made by
# morvel-pack is started with "/c" on a virtual display; the dialog's picture is
# kept as a test artefact. With the mouse and the keyboard (xdotool) the test
# picks "Shuffle", clears "Show Image Caption" and types a new interval:
#   - Escape stores nothing: no user-settings file appears;
#   - a click on OK stores the three choices in the user settings under the
#     saver's file name, where the next start reads them;
#   - Enter in the interval box is OK too.
# Each time the program must end by itself with the extraction folder emptied.
#
# Usage: settings_dialog.sh MORVEL MORVEL_PACK SOURCE_DIR ARTEFACT_DIR
set -euo pipefail

morvel=$1
pack=$2
src=$3
artefacts=$4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"

work=$(mktemp -d)
saver=""
cleanup() {
  if [ -n "$saver" ]; then kill "$saver" 2>/dev/null || true; wait "$saver" 2>/dev/null || true; fi
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT

xvfb_start --size 1024x768 || fail "no virtual display could be started"
unset WAYLAND_DISPLAY

# The run's own per-user folders; the user settings live in the default place,
# $XDG_CONFIG_HOME/morvel/registry.reg.
mkdir -m 0700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export HOME="$work/home"
unset MORVEL_REGISTRY
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME" "$artefacts"
registry="$XDG_CONFIG_HOME/morvel/registry.reg"
extraction="$XDG_RUNTIME_DIR/Morvel"

# The saver: the sample show with its pictures, one song and a read-me.
printf 'Holiday pictures\r\nMade for the end-to-end test.\r\n' >"$work/readme.txt"
"$pack" --runtime "$morvel" --output "$work/Holiday.scr" --settings "$src/sample/morvel.002" --quiet \
  --picture "$src/sample/sunset-sea.jpg" --picture "$src/sample/checkers.jpg" \
  --music "$src/sample/evening-pads.ogg" --file "$work/readme.txt" >"$work/pack.log" 2>&1 ||
  fail "morvel-pack failed: $(cat "$work/pack.log")"
chmod +x "$work/Holiday.scr"

# The dialog's layout in pixels from the client area's top-left corner (96 dpi;
# Xvfb publishes no other density). A page's controls lie in its panel, which
# starts 4 pixels right of and 24 below the page control at (17, 85).
panel_x=$((17 + 4))
panel_y=$((85 + 24))
shuffle=($((panel_x + 20 + 8 + 8)) $((panel_y + 102 + 36 + 8)))    # "Shuffle" in "Image Sequence"
caption=($((panel_x + 216 + 8)) $((panel_y + 146 + 8)))            # "Show Image Caption"
interval=($((panel_x + 204 + 140 + 20)) $((panel_y + 11 + 47 + 10)))  # "Redraw interval (sec):" box
ok_button=($((319 + 36)) $((315 + 12)))

# open_dialog NAME: starts the saver with /c and waits for its dialog to show
# something; sets saver, window, left and top.
open_dialog() {
  local name=$1 i s
  "$work/Holiday.scr" /c >"$work/$name.log" 2>&1 &
  saver=$!
  window=""
  for i in $(seq 100); do
    kill -0 "$saver" 2>/dev/null || fail "$name: the program ended before its dialog showed: $(cat "$work/$name.log")"
    window=$(xdotool search --name '^Image Saver Setting$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "$name: no window \"Image Saver Setting\""
  eval "$(xdotool getwindowgeometry --shell "$window")"
  left=$X
  top=$Y
  [ "$WIDTH" -eq 503 ] && [ "$HEIGHT" -eq 350 ] || fail "$name: the dialog is ${WIDTH}x$HEIGHT, not 503x350"
  # Drawn: the picture of the window is more than one colour.
  for i in $(seq 50); do
    import -window "$window" "$work/$name.png" 2>/dev/null || true
    s=$(convert "$work/$name.png" -colorspace Gray -format '%[fx:standard_deviation]' info: 2>/dev/null || echo 0)
    awk -v s="$s" 'BEGIN { exit !(s > 0.05) }' && return 0
    sleep 0.1
  done
  fail "$name: the dialog shows nothing"
}

click() { xdotool mousemove "$((left + $1))" "$((top + $2))" click 1; }

# The choices a person makes; the X server hands them over in this order.
type_interval() {
  click "${interval[@]}"
  xdotool key End BackSpace BackSpace BackSpace BackSpace
  xdotool type "$1"
}
make_choices() {
  click "${shuffle[@]}"
  click "${caption[@]}"
  type_interval 42
}

# wait_end NAME: the program ends within ten seconds with status 0 and leaves
# no extracted file behind.
wait_end() {
  local name=$1 i status=0
  for i in $(seq 100); do
    kill -0 "$saver" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$saver" 2>/dev/null && fail "$name: the program still runs after its dialog was closed"
  wait "$saver" || status=$?
  saver=""
  [ "$status" -eq 0 ] || fail "$name: the program ended with status $status: $(cat "$work/$name.log")"
  if [ -d "$extraction" ]; then
    local left_over
    left_over=$(find "$extraction" -type f | head -5)
    [ -z "$left_over" ] || fail "$name: files left in the extraction folder: $left_over"
  fi
}

# Cancel (Escape) after changing everything: nothing is stored.
open_dialog cancel
cp "$work/cancel.png" "$artefacts/settings-dialog.png"
[ -f "$extraction/readme.txt" ] || fail "cancel: the read-me was not taken out of the package"
make_choices
xdotool key Escape
wait_end cancel
[ ! -e "$registry" ] || fail "cancel: user settings were written: $(cat "$registry")"
echo "cancel: nothing stored"

# OK stores the three choices.
open_dialog ok
make_choices
click "${ok_button[@]}"
wait_end ok
[ -f "$registry" ] || fail "ok: no user settings at $registry"
value() {
  awk -v name="\"$1\"" -F= '
    /^\[/ { inside = ($0 ~ /\\Software\\Quenfor\\Holiday\.scr\]\r?$/); next }
    inside && $1 == name { sub(/\r$/, "", $2); print $2 }' "$registry"
}
[ "$(value ImageInterval)" = "dword:0000002a" ] || fail "ok: ImageInterval is '$(value ImageInterval)', not 42"
[ "$(value ImageSequence)" = "dword:00000001" ] || fail "ok: ImageSequence is '$(value ImageSequence)', not 1 (Shuffle)"
[ "$(value CaptionForceHide)" = "dword:00000000" ] ||
  fail "ok: CaptionForceHide is '$(value CaptionForceHide)', not 0 (captions hidden)"
echo "ok: interval 42, Shuffle and no captions stored under Holiday.scr"

# Enter in the interval box presses OK; the dialog showed the stored choices.
open_dialog enter
type_interval 7
xdotool key Return
wait_end enter
[ "$(value ImageInterval)" = "dword:00000007" ] || fail "enter: ImageInterval is '$(value ImageInterval)', not 7"
[ "$(value ImageSequence)" = "dword:00000001" ] || fail "enter: the order read back is not Shuffle"
[ "$(value CaptionForceHide)" = "dword:00000000" ] || fail "enter: the captions read back are not off"
echo "enter: interval 7 stored, order and captions kept"
