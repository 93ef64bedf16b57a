#!/bin/sh
# Starts a program in a real X window under Xvfb, finds its window, checks
# its size, closes it with the quit shortcut and expects a clean exit.
#   window_smoke.sh PROGRAM WINDOW_TITLE WIDTH HEIGHT
set -eu
if [ "${1:-}" != "--inside" ]; then
  [ $# -eq 4 ] || { echo "usage: $0 PROGRAM WINDOW_TITLE WIDTH HEIGHT" >&2; exit 2; }
  exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" --inside "$@"
fi
shift
program=$1 title=$2 width=$3 height=$4
. "$(dirname "$0")/window_helpers.sh"

"$program" &
pid=$!
fail() {
  echo "FAIL: $*" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
}

window=$(find_window "$title")
echo "window $window"

size=$(window_size "$window")
[ "$size" = "${width}x${height}" ] || fail "window is $size, expected ${width}x${height}"

quit_with_shortcut "$window"
echo "closed cleanly"
