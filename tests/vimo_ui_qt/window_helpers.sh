# Shared by the window tests, sourced after they define fail() and set $pid.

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
