#!/bin/sh
# Starts a program with Qt's scale factor 2 in a real X window on a
# 1920 x 1080 screen: the window must fit the screen (the design's
# 1280 x 800 would need 2560 x 1600 pixels) and carry an icon.
#   window_fit_smoke.sh PROGRAM WINDOW_TITLE
set -eu
if [ "${1:-}" != "--inside" ]; then
  [ $# -eq 2 ] || { echo "usage: $0 PROGRAM WINDOW_TITLE" >&2; exit 2; }
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --inside "$@"
fi
shift
program=$1 title=$2
. "$(dirname "$0")/window_helpers.sh"

QT_SCALE_FACTOR=2 "$program" &
pid=$!

window=$(find_window "$title")

size=$(window_size "$window")
echo "window $window is $size on a 1920x1080 screen at scale 2"
width=${size%x*} height=${size#*x}
[ "$width" -le 1920 ] && [ "$height" -le 1080 ] || fail "window is $size, larger than the screen"
# Still a usable window, not a sliver.
[ "$width" -ge 960 ] && [ "$height" -ge 540 ] || fail "window is $size, far smaller than the screen allows"

# The icon travels as _NET_WM_ICON; xprop names each size it holds.
sizes=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ') || true
[ -n "$sizes" ] || fail "the window carries no icon"
echo "icon: $sizes"

quit_with_shortcut "$window"
echo "closed cleanly"
