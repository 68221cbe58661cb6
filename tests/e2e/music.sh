#!/usr/bin/env bash
# End to end with music: the real program runs "morvel /s" with the samples on a
# virtual display, its sound going through SDL's file-writing audio driver into
# a named pipe. pcm_tool reads the pipe: each sound device the program opens
# becomes one session, so the decoder library's MP3 and the media player's Ogg
# song that follows it arrive as two sessions. The test checks that both are
# heard, that the first lasts as long as its song, and that a key press ends the
# saver within two seconds and the sound with it; then the same for a saver made
# by morvel-pack, whose decoder library comes out of its package; and last a
# saver with no sound device at all, which must run silently and end normally.
#
# Usage: music.sh MORVEL MORVEL_PACK SOURCE_DIR PCM_TOOL
set -euo pipefail

morvel=$1
pack=$2
src=$3
pcm_tool=$4

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"

work=$(mktemp -d)
saver=""
capture=""
cleanup() {
  # The saver first: a pipe without its reader would end it with SIGPIPE.
  if [ -n "$saver" ]; then kill "$saver" 2>/dev/null || true; fi
  if [ -n "$capture" ]; then kill "$capture" 2>/dev/null || true; fi
  xvfb_stop
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

xvfb_start --size 800x600 || fail "no virtual display could be started"
unset WAYLAND_DISPLAY
export SDL_VIDEODRIVER=x11

mkdir -m 0700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Waits up to $2 seconds for the shell condition $1.
wait_for() {
  local deadline=$(($(now_ms) + $2 * 1000))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    eval "$1" && return 0
    kill -0 "$saver" 2>/dev/null || fail "the saver ended by itself: $(cat "$work/out.log")"
    sleep 0.1
  done
  return 1
}

# probe FILE FIELD: one figure of pcm_tool's probe.
probe() { "$pcm_tool" probe "$1" | awk -v f="$2" '{ for (i = 1; i < NF; i += 2) if ($i == f) print $(i + 1) }'; }
# at_least A B: A >= B as numbers.
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# Ends the saver with a key press: gone within two seconds, status 0.
end_with_key() {
  local name=$1
  xdotool key space
  local deadline=$(($(now_ms) + 2000)) ended=0
  while [ "$(now_ms)" -lt "$deadline" ]; do
    if ! kill -0 "$saver" 2>/dev/null; then ended=1; break; fi
    sleep 0.05
  done
  [ "$ended" -eq 1 ] || fail "$name: the saver still runs two seconds after a key press"
  local status=0
  wait "$saver" || status=$?
  saver=""
  [ "$status" -eq 0 ] || fail "$name: the saver ended with status $status: $(cat "$work/out.log")"
}

# run_with_sound NAME PROGRAM: runs PROGRAM /s with its sound captured.
run_with_sound() {
  local name=$1 program=$2
  local cap="$work/$name"
  rm -f "$work/audio.fifo"
  mkfifo "$work/audio.fifo"
  "$pcm_tool" capture "$work/audio.fifo" "$cap" &
  capture=$!
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.fifo" "$program" /s >"$work/out.log" 2>&1 &
  saver=$!

  # The MP3 song (six seconds) plays on the decoder library's device; when it is
  # over, the Ogg song opens the media player's device. Wait until a second of it
  # has been heard.
  wait_for "[ -s '$cap.log' ] && [ -f '$cap-2.raw' ] && [ \$(stat -c %s '$cap-2.raw') -gt 176400 ]" 40 ||
    fail "$name: no second song: $(cat "$cap.log" 2>/dev/null) $(cat "$work/out.log")"
  local first_seconds first_loud second_loud
  first_seconds=$(probe "$cap-1.raw" seconds)
  first_loud=$(probe "$cap-1.raw" loud)
  second_loud=$(probe "$cap-2.raw" loud)
  at_least "$first_seconds" 5.5 && at_least 8 "$first_seconds" ||
    fail "$name: the first song lasted $first_seconds s, not its six"
  at_least "$first_loud" 4 || fail "$name: the first song was heard for only $first_loud s"
  at_least "$second_loud" 0.5 || fail "$name: the second song was heard for only $second_loud s"

  local pressed
  pressed=$(now_ms)
  end_with_key "$name"
  # The sound stops with the saver: the second device's session is over, and
  # nothing more arrives.
  wait_for_session_end() { grep -q '^2 ' "$cap.log"; }
  local deadline=$(($(now_ms) + 2000))
  until wait_for_session_end; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "$name: the sound did not stop with the saver"
    sleep 0.05
  done
  [ ! -e "$cap-3.raw" ] || fail "$name: a third song began as the saver ended"
  kill "$capture" 2>/dev/null || true
  wait "$capture" 2>/dev/null || true
  capture=""
  echo "$name: first song ${first_seconds}s (${first_loud}s heard), second song heard ${second_loud}s, ended $(($(now_ms) - pressed)) ms after the key"
}

# A saver without a package, its library beside it as the build puts it.
plain="$work/plain"
mkdir -p "$plain"
cp "$morvel" "$plain/morvel"
cp "$(dirname "$morvel")/libmpegdll.so" "$plain/"
cp "$src/sample/morvel.002" "$plain/morvel.002"
cp -r "$src/sample" "$plain/sample"
run_with_sound plain "$plain/morvel"

# The same show packed: the songs and the decoder library travel in the package,
# and the library is put into the system folder when the music starts.
packed="$work/packed"
mkdir -p "$packed"
pack_args=(--runtime "$morvel" --output "$packed/Samples.scr" --settings "$src/sample/morvel.002" --quiet
           --file "$src/sample/splash.png" --picture "$src/sample/sunset-sea.jpg")
for song in morning-bells.mp3 evening-pads.ogg little-waltz.mid; do pack_args+=(--music "$src/sample/$song"); done
"$pack" "${pack_args[@]}" >"$work/pack.log" 2>&1 || fail "morvel-pack failed: $(cat "$work/pack.log")"
chmod +x "$packed/Samples.scr"
run_with_sound packed "$packed/Samples.scr"
[ -f "$XDG_DATA_HOME/morvel/system/MPEGDLL.DLL" ] || fail "packed: the decoder library was not put into the system folder"

# No sound device at all: silent, and otherwise the same saver.
SDL_AUDIODRIVER=no-such-device "$plain/morvel" /s >"$work/out.log" 2>&1 &
saver=$!
sleep 4
kill -0 "$saver" 2>/dev/null || fail "silent: the saver ended by itself: $(cat "$work/out.log")"
end_with_key silent
echo "silent: the saver ran without a sound device and ended on a key"
