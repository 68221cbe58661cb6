#!/usr/bin/env bash
# End to end under the MATE screen saver: a saver made by morvel-pack is
# installed for all users with morvel-install --system (the MATE screen saver
# starts display modes only from XScreenSaver's folder and its own, so a saver
# installed for one user cannot run there) and chosen as the only theme by an
# unprivileged user, whose MATE screen saver, on a session bus of its own, runs it
# when told to activate. The screen must show changing pictures for 30 seconds
# (screenshots 5, 15 and 30 s after the first picture: not dark, all
# different); after the host is
# told to deactivate, no copy of the saver may run two seconds later and its
# extraction folders must be empty. Last, the uninstall takes away everything it
# put into the system folders. It needs root and reports itself skipped (77)
# otherwise.
#
# Usage: mate-screensaver.sh MORVEL MORVEL_PACK MORVEL_INSTALL SOURCE_DIR
set -euo pipefail

morvel=$1
pack=$2
installer=$3
src=$4

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${work:-}" ] && [ -f "$work/mate-screensaver.log" ]; then
    echo "--- the end of the MATE screen saver's log:" >&2
    tail -n 15 "$work/mate-screensaver.log" >&2
  fi
  exit 1
}

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing for all users needs root"
  exit 77
fi
for tool in mate-screensaver mate-screensaver-command dbus-daemon gsettings setpriv; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done

# shellcheck source=hostlib.sh
source "$(dirname "$0")/hostlib.sh"
work=$(mktemp -d)
trap 'host_cleanup; rm -rf "$work"' EXIT
host_setup "$work" "$src"

mkdir -p "$work/in"
make_sample_saver "$pack" "$morvel" "$src" "$work/in/Samples.scr" || fail "morvel-pack failed"
chmod -R a+rX "$work/in"

# A fixed name: a run that was killed is replaced by the next one's install.
name="Morvel e2e"
uninstall() { "$installer" --system --uninstall --name "$name" >/dev/null 2>&1 || true; }
trap 'host_cleanup; uninstall; rm -rf "$work"' EXIT
"$installer" --system --name "$name" "$work/in/Samples.scr" >"$work/install.log" 2>&1 ||
  fail "morvel-install --system failed: $(cat "$work/install.log")"
program=/usr/local/lib/morvel/savers/morvel-e2e/morvel-e2e
for hacks in /usr/libexec/xscreensaver /usr/lib/xscreensaver /usr/lib64/xscreensaver; do
  [ -d "$hacks" ] && break
done
display_mode=$hacks/morvel-e2e
desktop=/usr/share/applications/screensavers/morvel-e2e.desktop
xml=/usr/share/xscreensaver/config/morvel-e2e.xml
for file in "$program" "$display_mode"; do [ -x "$file" ] || fail "morvel-install did not put $file"; done
for file in "$desktop" "$xml"; do [ -f "$file" ] || fail "morvel-install did not write $file"; done

# A session bus of the user's own; the settings store (dconf) starts on it.
host_session_bus

# The desktop entry's id is its path below applications/ with "-" for "/".
as_user gsettings set org.mate.screensaver mode single
as_user gsettings set org.mate.screensaver themes "['screensavers-morvel-e2e']"
as_user gsettings set org.mate.screensaver lock-enabled false
as_user gsettings set org.mate.screensaver idle-activation-enabled false

as_user mate-screensaver --no-daemon --debug >"$work/mate-screensaver.log" 2>&1 &
host_track $!
ready=0
for _ in $(seq 100); do
  if as_user mate-screensaver-command --query >/dev/null 2>&1; then ready=1; break; fi
  sleep 0.1
done
[ "$ready" -eq 1 ] || fail "the MATE screen saver did not start"

as_user mate-screensaver-command --activate >>"$work/command.log" 2>&1 || fail "mate-screensaver-command --activate failed"
wait_started "$program" 20 >/dev/null || fail "the MATE screen saver did not start the saver"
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

as_user mate-screensaver-command --deactivate >>"$work/command.log" 2>&1 || fail "mate-screensaver-command --deactivate failed"
wait_gone "$program" 2 || fail "the saver still runs two seconds after --deactivate: $(user_processes "$program")"
left=$(extraction_files)
[ -z "$left" ] || fail "files left in the extraction folders: $left"

"$installer" --system --uninstall --name "$name" >"$work/uninstall.log" 2>&1 ||
  fail "morvel-install --system --uninstall failed: $(cat "$work/uninstall.log")"
for file in "$program" "$display_mode" "$desktop" "$xml"; do [ ! -e "$file" ] || fail "the uninstall left $file"; done

echo "mate-screensaver: pictures changed over 30 s, the saver ended on --deactivate and left nothing behind"
