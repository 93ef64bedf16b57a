# Shared by the window tests, which start their program as $pid. A test may
# define its own fail() after sourcing this one.

# Reports the failure, stops the program and ends the test.
fail() {
  echo "FAIL: $*" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
}

# For tests that run the program against the private stack in $work/box,
# with its control map in $controls: reports the failure with the program's
# output and where its controls were, stops everything, removes $work and
# ends the test. Such a test defines fail() { stack_fail "$@"; }.
stack_fail() {
  echo "FAIL: $*" >&2
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
  echo "program output:" >&2; cat "$work/out" >&2 || true
  cat "${controls:-/nonexistent}" >&2 2>/dev/null || true
  "$sandbox" stop "$work/box" >/dev/null 2>&1 || true
  rm -rf "$work"
  exit 1
}

# Prints the id of the visible window titled $1, or fails after 20 s.
find_window() {
  found=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) || true
  [ -n "$found" ] || fail "no visible window titled '$1' within 20 s"
  echo "$found"
}

# Prints the size of window $1 as WIDTHxHEIGHT, in the screen's pixels.
window_size() {
  xdotool getwindowgeometry "$1" | awk '/Geometry:/ {print $2}'
}

# Quits the program with its shortcut on WINDOW and expects it to end with
# status 0 within 10 s.
quit_with_shortcut() {
  # No window manager runs, so give the window the keyboard ourselves.
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers ctrl+q
  timeout 10 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || fail "still running 10 s after ctrl+q"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status"
}

# Clicks the middle of the control with id ID in WINDOW, where the program
# last said it is: start the program with VIMO_UI_CONTROL_MAP=FILE and pass
# the same FILE. Waits up to 10 s for the control to be shown.
click_control() {  # click_control WINDOW FILE ID
  sleep 0.3  # the program rewrites the file 50 ms after it renders or resizes
  waited=0
  until line=$(grep "^$3 " "$2" 2>/dev/null | head -n 1) && [ -n "$line" ]; do
    [ $waited -lt 100 ] || fail "control $3 not shown within 10 s"
    sleep 0.1
    waited=$((waited + 1))
  done
  # shellcheck disable=SC2086
  set -- "$1" $line
  xdotool mousemove --window "$1" $(($3 + $5 / 2)) $(($4 + $6 / 2)) click 1
}
