# A virtual X display for scripts that show windows: the demo and the
# end-to-end tests. Source it (bash), do not run it.
#
#   source scripts/lib/xvfb.sh
#   trap 'xvfb_stop; ...the script's own cleanup...' EXIT
#   xvfb_start [--size WIDTHxHEIGHT] [--depth BITS] [--no-access-control] [--log FILE] [-- XVFB_ARGS...]
#
# xvfb_start starts Xvfb on a display number nobody uses, waits until the server
# accepts clients and exports DISPLAY for it. It also sets:
#   XVFB_DISPLAY  the display, e.g. ":3"
#   XVFB_PID      the process id of the Xvfb it started
#   --size               screen 0 in pixels (default 1280x720)
#   --depth              bits per pixel of screen 0 (default 24)
#   --no-access-control  any local user may connect (-ac), e.g. a program run as
#                        another user
#   --log FILE           the server's own output (default: discarded once the
#                        server runs; shown if it does not start)
#   -- XVFB_ARGS...      further arguments for Xvfb, e.g. more screens
# It returns 1 with a message on standard error when no server could be started.
#
# x_display_number FILE PID waits until the X server PID, started with
# "-displayfd 3 3>FILE", has written its display number and the newline after it
# to FILE, and prints the number; it prints nothing when the server ends first
# or does not answer within thirty seconds. xvfb_start uses it; a script that starts another X
# server (e.g. X.Org with a dummy driver) can too.
#
# shot_of_picture FILE takes a screenshot of the display into FILE; when the
# script's own is_picture FILE says it shows no picture, it is taken again a
# moment later, a few times, since some transition styles pass through a mostly
# black frame. It fails when none showed a picture; FILE keeps the last.
#
# xvfb_stop stops the server that xvfb_start started, by its process id, and
# waits for it to end. Call it from the script's EXIT trap: it does nothing when
# nothing runs, may be called twice, and never fails.

xvfb_start() {
  local size=1280x720 depth=24 log="" extra=()
  local access=()
  while [ $# -gt 0 ]; do
    case $1 in
      --size) size=$2; shift 2 ;;
      --depth) depth=$2; shift 2 ;;
      --no-access-control) access=(-ac); shift ;;
      --log) log=$2; shift 2 ;;
      --) shift; extra=("$@"); break ;;
      *) echo "xvfb_start: unknown argument $1" >&2; return 1 ;;
    esac
  done
  if [ -n "${XVFB_PID:-}" ]; then
    echo "xvfb_start: this script already runs Xvfb on $XVFB_DISPLAY" >&2
    return 1
  fi

  # Xvfb picks the first free display number itself and writes it to the given
  # descriptor once it accepts clients; that avoids two scripts racing for one.
  local numberFile ownLog=""
  numberFile=$(mktemp)
  if [ -z "$log" ]; then
    ownLog=$(mktemp)
    log=$ownLog
  fi
  # -noreset: a desktop's server never resets; this one would, whenever its last
  # client leaves (a screenshot tool, a saver that ended), and a client that
  # connects meanwhile may be turned away.
  Xvfb -displayfd 3 -noreset -screen 0 "${size}x${depth}" -nolisten tcp "${access[@]}" "${extra[@]}" 3>"$numberFile" >"$log" 2>&1 &
  XVFB_PID=$!
  local number
  number=$(x_display_number "$numberFile" "$XVFB_PID")
  rm -f "$numberFile"
  if [ -z "$number" ]; then
    xvfb_stop
    echo "xvfb_start: Xvfb did not start; the end of its output:" >&2
    tail -n 5 "$log" | sed 's/^/  /' >&2
    [ -z "$ownLog" ] || rm -f "$ownLog"
    return 1
  fi
  # The server's output goes on to a file already removed.
  [ -z "$ownLog" ] || rm -f "$ownLog"
  XVFB_DISPLAY=":$number"
  # The server says it is ready once it listens; a first client proves it.
  local tries
  for tries in $(seq 50); do
    if xdpyinfo -display "$XVFB_DISPLAY" >/dev/null 2>&1; then
      [ "$tries" -eq 1 ] || echo "xvfb_start: $XVFB_DISPLAY took a client only at try $tries" >&2
      break
    fi
    if [ "$tries" -eq 50 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
      echo "xvfb_start: Xvfb on $XVFB_DISPLAY takes no clients" >&2
      xvfb_stop
      return 1
    fi
    sleep 0.1
  done
  export DISPLAY=$XVFB_DISPLAY
}

xvfb_stop() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  XVFB_PID=""
  XVFB_DISPLAY=""
}

x_display_number() {
  local file=$1 pid=$2 number="" _
  for _ in $(seq 300); do # a bounded wait: thirty seconds on a busy machine
    # The server writes the number and the newline in two writes.
    if [ "$(wc -l <"$file")" -ge 1 ]; then
      number=$(tr -dc 0-9 <"$file")
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$number"
}

shot_of_picture() {
  local try
  for try in 1 2 3 4; do
    import -window root "$1"
    is_picture "$1" && return 0
    sleep 0.3
  done
  return 1
}
