#!/bin/sh
# Pagora on a 520 px wide screen: the window opens inside the screen with
# room for a frame, and keeps the width the user gives it (518 px, then
# 480 px) through F5, which rebuilds every page it passes; at 480 px every
# control lies inside the window.
#   window_narrow_smoke.sh PAGORA_PROGRAM
set -eu
if [ "${1:-}" != "--inside" ]; then
  [ $# -eq 1 ] || { echo "usage: $0 PAGORA_PROGRAM" >&2; exit 2; }
  exec xvfb-run -a -s "-screen 0 520x900x24" "$0" --inside "$@"
fi
program=$2
. "$(dirname "$0")/../vimo_ui_qt/window_helpers.sh"
work=$(mktemp -d)
controls=$work/controls
trap 'rm -rf "$work"' EXIT

VIMO_UI_CONTROL_MAP=$controls "$program" > "$work/out" 2>&1 &
pid=$!
window=$(find_window Pagora)
sleep 1
size=$(window_size "$window")
width=${size%x*}
echo "opened $size on a 520 px wide screen"
[ "$width" -le 504 ] || fail "the window opened $size: wider than the screen less a frame"

# Each F5 rebuilds the page (the check, then the dashboard) at this width.
for wanted in 518 480; do
  xdotool windowsize --sync "$window" "$wanted" 700
  sleep 0.5
  for round in 1 2; do
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers F5
    sleep 1.5
    size=$(window_size "$window")
    [ "${size%x*}" -eq "$wanted" ] || fail "F5 ($round) made a $wanted px window $size"
  done
  echo "F5 kept the window at $size"
done

# At the narrowest, no control reaches past the window's right edge.
sleep 0.5
outside=$(awk -v w=480 '$2 + $4 > w { print $1 }' "$controls")
[ -z "$outside" ] || fail "at 480 px these controls reach past the window: $outside"
quit_with_shortcut "$window"
echo "kept its width and closed cleanly"
