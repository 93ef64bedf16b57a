#!/bin/sh
# Qt's own file dialog on a 520 px wide screen: it opens no wider than the
# screen less room for a window frame, then closes on Escape.
#   picker_narrow_smoke.sh GALLERY_PROGRAM
set -eu
if [ "${1:-}" != "--inside" ]; then
  [ $# -eq 1 ] || { echo "usage: $0 GALLERY_PROGRAM" >&2; exit 2; }
  exec xvfb-run -a -s "-screen 0 520x900x24" dbus-run-session -- "$0" --inside "$@"
fi
program=$2
. "$(dirname "$0")/window_helpers.sh"

"$program" --fixture picker > /dev/null 2>&1 &
pid=$!
window=$(find_window Gallery)
size=$(window_size "$window")
# The gallery's button sits in the middle of its window.
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" $((${size%x*} / 2)) $((${size#*x} / 2)) click 1
dialog=$(find_window 'Choose a document to print')
sleep 0.5
size=$(window_size "$dialog")
echo "dialog $size on a 520x900 screen"
[ "${size%x*}" -le 504 ] && [ "${size#*x}" -le 852 ] || fail "the file dialog is $size, larger than the screen allows"
xdotool windowfocus --sync "$dialog"
xdotool key --clearmodifiers Escape
quit_with_shortcut "$window"
echo "fitted and closed cleanly"
