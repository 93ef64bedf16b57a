#!/bin/sh
# With no desktop portal on the session bus, a program's file request opens
# Qt's own dialog: under Xvfb and a private bus, click the gallery's "Choose
# a file" button, find the dialog by its title, pick a file by typing its
# name, read the answer the program prints, and quit cleanly.
#   picker_smoke.sh GALLERY_PROGRAM
set -eu
if [ "${1:-}" != "--inside" ]; then
  [ $# -eq 1 ] || { echo "usage: $0 GALLERY_PROGRAM" >&2; exit 2; }
  exec xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session -- "$0" --inside "$@"
fi
program=$2
. "$(dirname "$0")/window_helpers.sh"
work=$(mktemp -d)
pid=
fail() {
  echo "FAIL: $*" >&2
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  echo "program output:" >&2; cat "$work/out" >&2 || true
  rm -rf "$work"
  exit 1
}
mkdir "$work/my files"
: > "$work/my files/travel plan.pdf"
chosen="$work/my files/travel plan.pdf"

"$program" --fixture picker > "$work/out" &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Gallery$' | head -n 1) || true
[ -n "$window" ] || fail "no gallery window within 20 s"
# No window manager runs, so give the window the keyboard ourselves. The
# button sits in the middle of the 1280 x 800 window.
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 640 400 click 1

dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Choose a document to print$' | head -n 1) || true
[ -n "$dialog" ] || fail "no file dialog titled 'Choose a document to print' within 20 s"
echo "dialog $dialog"

xdotool windowfocus --sync "$dialog"
xdotool type --delay 5 "$chosen"
xdotool key Return
timeout 10 sh -c "until grep -q '^picked ' '$work/out'; do sleep 0.1; done" || fail "no answer 10 s after choosing a file"
answer=$(grep '^picked ' "$work/out")
[ "$answer" = "picked $chosen" ] || fail "answer '$answer', expected 'picked $chosen'"
echo "$answer"

quit_with_shortcut "$window"
rm -rf "$work"
echo "closed cleanly"
