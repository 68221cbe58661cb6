# Shared steps of the end-to-end tests that run a saver under a real screen-saver
# host (XScreenSaver, the MATE screen saver). Source it (bash), do not run it.
#
#   host_setup WORK                the virtual display, the unprivileged user, the
#                                  user's home and private folders under WORK
#   as_user CMD...                 runs CMD as that user with the test's environment
#   host_session_bus               a session bus of the user's own, as a desktop
#                                  session has (else programs start one that
#                                  outlives the test)
#   host_track PID                 ends PID and everything below it at exit
#   host_cleanup                   ends what was tracked and the display (EXIT trap)
#   is_picture PNG / differ A B    what the screenshots show (shot_of_picture, from
#                                  scripts/lib/xvfb.sh, takes one that shows a picture)
#   wait_gone PATTERN SECONDS      waits until no process of the user runs PATTERN
#   own_windows PID...             visible windows the processes made of their own
#   extraction_files               files left in the saver's extraction folders
#   wait_picture PATTERN SECONDS F the first picture on the screen
#   host_pictures_change PATTERN WORK  the 30 s of changing pictures in the host
#
# The hosts refuse to run display modes as root (XScreenSaver) or are meant for a
# desktop user, so under root (as CI runs) the tests run them as the unprivileged
# user "morvel-e2e", made here if missing; otherwise as the current user.

HOST_USER=""
HOST_HOME=""
HOST_RUN=""
HOST_PIDS=()

# The virtual display: the shared Xvfb helper.
# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/xvfb.sh"

host_make_user() {
  HOST_USER=morvel-e2e
  id "$HOST_USER" >/dev/null 2>&1 && return
  # Two tests may start at once: one of them makes the user.
  (
    flock 9
    id "$HOST_USER" >/dev/null 2>&1 ||
      useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$HOST_USER"
  ) 9>/tmp/morvel-e2e-user.lock
  id "$HOST_USER" >/dev/null 2>&1 || { echo "FAIL: cannot make the user $HOST_USER" >&2; exit 1; }
}

host_setup() {
  local work=$1
  # The user must reach the test's files: the work folder is open for reading.
  chmod 755 "$work"
  if [ "$(id -u)" -eq 0 ]; then
    host_make_user
  else
    HOST_USER=$(id -un)
  fi
  HOST_HOME=$work/home
  HOST_RUN=$work/run
  mkdir -p "$HOST_HOME"
  mkdir -m 0700 "$HOST_RUN"
  chown "$HOST_USER:" "$HOST_HOME" "$HOST_RUN"
  chmod 0700 "$HOST_HOME"
  xvfb_start --size 800x600 --no-access-control || { echo "FAIL: no virtual display" >&2; exit 1; }
}

as_user() {
  local env_vars=(HOME="$HOST_HOME" DISPLAY="$DISPLAY" PATH=/usr/local/bin:/usr/bin:/bin
                  XDG_RUNTIME_DIR="$HOST_RUN" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
                  ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}")
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && env_vars+=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
  if [ "$(id -u)" -eq 0 ]; then
    # setpriv and env both replace themselves: a process started in the
    # background keeps the id that $! gives.
    setpriv --reuid="$HOST_USER" --regid="$HOST_USER" --init-groups -- env -i "${env_vars[@]}" "$@"
  else
    env -i "${env_vars[@]}" "$@"
  fi
}

host_track() { HOST_PIDS+=("$1"); }

host_session_bus() {
  local address=$HOST_RUN/../bus _
  touch "$address"
  chmod 666 "$address"
  as_user dbus-daemon --session --nofork --print-address=1 >"$address" 2>"$address.log" &
  host_track $!
  for _ in $(seq 100); do
    [ -s "$address" ] && break
    sleep 0.1
  done
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$address")
  [ -n "$DBUS_SESSION_BUS_ADDRESS" ] || { echo "FAIL: no session bus: $(cat "$address.log")" >&2; exit 1; }
  export DBUS_SESSION_BUS_ADDRESS
}

# The process ids below PID, deepest first.
host_descendants() {
  local pid=$1 child
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do
    host_descendants "$child"
    echo "$child"
  done
}

host_cleanup() {
  local pid p
  for pid in "${HOST_PIDS[@]}"; do
    local below
    below=$(host_descendants "$pid")
    kill "$pid" 2>/dev/null || true
    for p in $below; do kill "$p" 2>/dev/null || true; done
  done
  for pid in "${HOST_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  HOST_PIDS=()
  xvfb_stop
}

# A picture rather than a dark or single-colour screen: the grey levels are not
# dark on average and spread well above zero.
is_picture() {
  local stats
  stats=$(convert "$1" -colorspace Gray -format '%[fx:mean] %[fx:standard_deviation]' info:)
  awk -v m="${stats% *}" -v s="${stats#* }" 'BEGIN { exit !(m > 0.08 && s > 0.05) }'
}
# Two screenshots differ in more than a few thousand pixels.
differ() {
  local d
  d=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  d=${d%% *}
  awk -v d="$d" 'BEGIN { exit !(d > 10000) }'
}
describe() { convert "$1" -colorspace Gray -format 'mean %[fx:mean], spread %[fx:standard_deviation]' info:; }

# The process ids of the user's processes whose command line holds PATTERN.
user_processes() {
  ps -u "$HOST_USER" -o pid=,args= 2>/dev/null | grep -F -- "$1" | grep -v -F "grep" | awk '{ print $1 }' || true
}

# Waits up to SECONDS (a bounded guard) until no process of the user runs PATTERN.
wait_gone() {
  local pattern=$1 seconds=$2
  local deadline=$(($(date +%s%N) + seconds * 1000000000))
  while [ "$(date +%s%N)" -lt "$deadline" ]; do
    [ -z "$(user_processes "$pattern")" ] && return 0
    sleep 0.05
  done
  [ -z "$(user_processes "$pattern")" ]
}

# Files in the saver's extraction folders (the private folder's "Morvel" folders).
extraction_files() {
  find "$HOST_RUN" -path "$HOST_RUN/Morvel*" -type f 2>/dev/null | head -5
}

# The visible windows that the processes PIDS made themselves (by the process id
# that SDL and other toolkits put on their windows): a saver hosted by a screen
# saver draws into the host's window and has none.
# The host's own window may carry the saver's process id too (XScreenSaver puts
# it there): the window the saver was given in XSCREENSAVER_WINDOW does not count.
own_windows() {
  local pid given window
  for pid in "$@"; do
    given=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | sed -n 's/^XSCREENSAVER_WINDOW=//p' | head -n 1)
    [ -n "$given" ] && given=$((given))
    for window in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
      [ "$window" = "$given" ] || echo "$window"
    done
  done
}

# Waits up to SECONDS for a process of the user that runs PATTERN; prints its id.
wait_started() {
  local pattern=$1 seconds=$2 pids _
  for _ in $(seq $((seconds * 10))); do
    pids=$(user_processes "$pattern")
    if [ -n "$pids" ]; then
      echo "$pids"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits up to SECONDS for a picture on the screen while a process of the user
# runs PATTERN, and keeps the last screenshot in FILE; fails when there is none
# by then or the process ended. A loaded machine may take a few seconds to start
# the saver and show its first picture.
wait_picture() {
  local pattern=$1 seconds=$2 file=$3 _
  for _ in $(seq $((seconds * 2))); do
    if [ -z "$(user_processes "$pattern")" ]; then
      echo "the saver ended before it showed a picture"
      return 1
    fi
    import -window root "$file"
    is_picture "$file" && return 0
    sleep 0.5
  done
  echo "no picture on the screen $seconds s after the activation ($(describe "$file"))"
  return 1
}

# The hosted saver's 30 seconds: after its first picture, screenshots at 5, 15
# and 30 s each show a picture, all differ, and the saver (a process of the user
# running PATTERN) draws into the host's window with none of its own. Keeps the
# screenshots in WORK; prints what went wrong and fails otherwise.
host_pictures_change() {
  local pattern=$1 work=$2 why start at shot pids windows
  why=$(wait_picture "$pattern" 30 "$work/first.png") || { echo "$why"; return 1; }
  start=$(date +%s%N)
  local shots=()
  for at in 5 15 30; do
    sleep_until "$start" "$at"
    shot=$work/shot-$at.png
    shot_of_picture "$shot" || true
    pids=$(user_processes "$pattern")
    [ -n "$pids" ] || { echo "the saver no longer runs at $at s"; return 1; }
    # shellcheck disable=SC2086
    windows=$(own_windows $pids)
    [ -z "$windows" ] ||
      { echo "the saver shows a window of its own at $at s instead of drawing into the host's: $windows"; return 1; }
    is_picture "$shot" || { echo "the screen at $at s shows no picture ($(describe "$shot"))"; return 1; }
    shots+=("$shot")
  done
  differ "${shots[0]}" "${shots[1]}" || { echo "the screen did not change between 5 and 15 s"; return 1; }
  differ "${shots[1]}" "${shots[2]}" || { echo "the screen did not change between 15 and 30 s"; return 1; }
  differ "${shots[0]}" "${shots[2]}" || { echo "the screens at 5 and 30 s are the same"; return 1; }
}

# Sleeps until SECONDS after the moment START (from date +%s%N).
sleep_until() {
  local start=$1 seconds=$2
  local left=$(((start + seconds * 1000000000 - $(date +%s%N)) / 1000000))
  [ "$left" -gt 0 ] && sleep "$(awk -v ms="$left" 'BEGIN { printf "%.3f", ms / 1000 }')"
  return 0
}

# Makes the sample saver with morvel-pack: the sample pictures, and the sample
# settings with four seconds per picture instead of three. The six pictures come
# round again in order, and at three seconds one round (with its transitions)
# takes about 25 s, so the screenshots at 5 and 30 s can show the same picture;
# at four seconds or more a round takes over 30 s whatever the machine's load.
make_sample_saver() {
  local pack=$1 morvel=$2 src=$3 output=$4
  local settings
  settings=$(dirname "$output")/morvel.002
  sed 's/^ImageInterval=.*/ImageInterval=4/' "$src/sample/morvel.002" >"$settings"
  grep -q '^ImageInterval=4' "$settings" || { echo "make_sample_saver: no ImageInterval in the sample settings" >&2; return 1; }
  local args=(--runtime "$morvel" --output "$output" --settings "$settings" --quiet
              --file "$src/sample/splash.png")
  local picture
  while IFS= read -r picture; do
    args+=(--picture "$src/sample/$picture")
  done < <(awk -F= '{ sub(/\r$/, "") } /^\[/ { inside = ($0 == "[Pictures]"); next } inside && NF > 1 { print $1 }' \
             "$src/sample/morvel.002")
  "$pack" "${args[@]}"
  chmod 755 "$output"
}
