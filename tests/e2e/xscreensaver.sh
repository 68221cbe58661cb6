#!/usr/bin/env bash
# End to end under XScreenSaver, as Debian ships it: a saver made by morvel-pack
# is installed with morvel-install by an unprivileged user, whose XScreenSaver
# runs it when told to activate. The screen must show changing pictures for 30
# seconds (screenshots 5, 15 and 30 s after the first picture: not dark, all
# different); after the
# host is told to deactivate, no copy of the saver may run two seconds later and
# its extraction folders must be empty. Throughout, the saver draws into the
# host's window and shows none of its own. Last, the uninstall gives back the
# user's settings file as it was.
#
# Usage: xscreensaver.sh MORVEL MORVEL_PACK MORVEL_INSTALL SOURCE_DIR
set -euo pipefail

morvel=$1
pack=$2
installer=$3
src=$4

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${work:-}" ] && [ -f "$work/xscreensaver.log" ]; then
    echo "--- the end of XScreenSaver's log:" >&2
    tail -n 15 "$work/xscreensaver.log" >&2
  fi
  exit 1
}

for tool in xscreensaver xscreensaver-command setpriv; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done

# shellcheck source=hostlib.sh
source "$(dirname "$0")/hostlib.sh"
work=$(mktemp -d)
trap 'host_cleanup; rm -rf "$work"' EXIT
host_setup "$work" "$src"

# The saver and the installer, where the user can read them.
mkdir -p "$work/in"
make_sample_saver "$pack" "$morvel" "$src" "$work/in/Samples.scr" || fail "morvel-pack failed"
cp "$installer" "$work/in/morvel-install"
chmod -R a+rX "$work/in"

# The user's XScreenSaver settings before the install: one display mode, the
# first of the list, chosen; no fading or locking; never starting on its own.
cat >"$HOST_HOME/.xscreensaver" <<'EOF'
# Settings of the end-to-end test.
timeout:	8:00:00
cycle:		8:00:00
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
mode:		one
selected:	0
EOF
chown "$HOST_USER:" "$HOST_HOME/.xscreensaver"
settings_before=$(cat "$HOST_HOME/.xscreensaver")

as_user "$work/in/morvel-install" "$work/in/Samples.scr" >"$work/install.log" 2>&1 ||
  fail "morvel-install failed: $(cat "$work/install.log")"
program=$HOST_HOME/.local/share/morvel/savers/samples/morvel-samples
[ -x "$program" ] || fail "morvel-install did not put the saver at $program"
grep -qF "$program --root" "$HOST_HOME/.xscreensaver" || fail "no entry in ~/.xscreensaver: $(cat "$HOST_HOME/.xscreensaver")"

host_session_bus
as_user xscreensaver -no-splash -verbose >"$work/xscreensaver.log" 2>&1 &
host_track $!
ready=0
for _ in $(seq 100); do
  if as_user xscreensaver-command -time >/dev/null 2>&1; then ready=1; break; fi
  sleep 0.1
done
[ "$ready" -eq 1 ] || fail "XScreenSaver did not start"

as_user xscreensaver-command -activate >>"$work/xscreensaver.log" 2>&1 || fail "xscreensaver-command -activate failed"
wait_started "$program" 20 >/dev/null || fail "XScreenSaver did not start the saver"
why=$(wait_picture "$program" 30 "$work/first.png") || fail "$why"
start=$(date +%s%N)

shots=()
for at in 5 15 30; do
  sleep_until "$start" "$at"
  shot=$work/shot-$at.png
  import -window root "$shot"
  pids=$(user_processes "$program")
  [ -n "$pids" ] || fail "the saver no longer runs at $at s"
  # shellcheck disable=SC2086
  windows=$(own_windows $pids)
  [ -z "$windows" ] || fail "the saver shows a window of its own at $at s instead of drawing into the host's: $windows"
  is_picture "$shot" || fail "the screen at $at s shows no picture ($(describe "$shot"))"
  shots+=("$shot")
done
differ "${shots[0]}" "${shots[1]}" || fail "the screen did not change between 5 and 15 s"
differ "${shots[1]}" "${shots[2]}" || fail "the screen did not change between 15 and 30 s"
differ "${shots[0]}" "${shots[2]}" || fail "the screens at 5 and 30 s are the same"

as_user xscreensaver-command -deactivate >>"$work/xscreensaver.log" 2>&1 || fail "xscreensaver-command -deactivate failed"
wait_gone "$program" 2 || fail "the saver still runs two seconds after -deactivate: $(user_processes "$program")"
left=$(extraction_files)
[ -z "$left" ] || fail "files left in the extraction folders: $left"

as_user "$work/in/morvel-install" --uninstall "$work/in/Samples.scr" >"$work/uninstall.log" 2>&1 ||
  fail "morvel-install --uninstall failed: $(cat "$work/uninstall.log")"
[ "$(cat "$HOST_HOME/.xscreensaver")" = "$settings_before" ] || fail "the uninstall did not give back ~/.xscreensaver"
[ ! -e "$program" ] || fail "the uninstall left the saver"

echo "xscreensaver: pictures changed over 30 s, the saver ended on -deactivate and left nothing behind"
