#!/bin/sh
# Scanning in a real window: Pagora under Xvfb against the private stack's
# test scanner. A page is scanned; Back, then "Start scanning" again brings
# the page back for review; Ctrl+Q asks first while the page is not saved
# ("Cancel" keeps the program open, "Discard" quits it). With the feeder
# chosen, "Scan all pages" scans the whole stack. The program says where its
# controls are (VIMO_UI_CONTROL_MAP), so the clicks follow the layout. With
# a SHOTS folder, the window is saved there in each state.
#   scan_window_smoke.sh PAGORA_PROGRAM SANDBOX_SCRIPT [SHOTS]
set -eu
if [ "${1:-}" != "--inside" ]; then
  [ $# -ge 2 ] || { echo "usage: $0 PAGORA_PROGRAM SANDBOX_SCRIPT [SHOTS]" >&2; exit 2; }
  exec xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session -- "$0" --inside "$@"
fi
program=$2
sandbox=$3
shots=${4:-}
. "$(dirname "$0")/../vimo_ui_qt/window_helpers.sh"
work=$(mktemp -d)
chmod 755 "$work"
pid=
fail() { stack_fail "$@"; }
eval "$("$sandbox" start "$work/box")" || fail "the private stack did not start"

controls=$work/controls
shot() {  # shot NAME: the window as it is now, when shots are wanted
  [ -n "$shots" ] || return 0
  sleep 0.5
  import -window "$window" "$shots/scan-$1.png" || fail "no screenshot $1"
}
press() { click_control "$window" "$controls" "$1"; }
shown() { grep -q "^$1 " "$controls" 2>/dev/null; }
# Waits up to $2 tenths of a second for control $1 to be shown.
wait_for() {
  waited=0
  until shown "$1"; do
    [ $waited -lt "$2" ] || fail "control $1 not shown within $(($2 / 10)) s"
    sleep 0.1
    waited=$((waited + 1))
  done
}
running() { kill -0 "$pid" 2>/dev/null; }

VIMO_UI_CONTROL_MAP=$controls "$program" > "$work/out" 2>&1 &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pagora$' | head -n 1) || true
[ -n "$window" ] || fail "no Pagora window within 20 s"
xdotool windowfocus --sync "$window"
# Tall enough that the capture settings and the scan buttons all show.
xdotool windowsize --sync "$window" 1280 1150
wait_for pagora.scan.open 100

press pagora.scan.open
wait_for pagora.scan.start 100
press pagora.scan.start
wait_for pagora.scan.rotate 600  # the page is shown for review once scanned and read
shot review

# Back, then "Start scanning" again: the page is still there.
press pagora.back
wait_for pagora.scan.open 50
press pagora.scan.open
wait_for pagora.scan.rotate 50
shot review-again

# Ctrl+Q asks first; Cancel keeps everything.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+q
wait_for pagora.quit.cancel 50
shot quit-question
press pagora.quit.cancel
wait_for pagora.scan.rotate 50
running || fail "Cancel on the quit question ended the program"

# The feeder: a stack in one press.
press pagora.scan.again
wait_for pagora.scan.source 50
line=$(grep '^pagora.scan.source ' "$controls")
# shellcheck disable=SC2086
set -- $line
# The middle segment of three: Feeder.
xdotool mousemove --window "$window" $(($2 + $4 / 2)) $(($3 + $5 / 2)) click 1
wait_for pagora.scan.all 50
press pagora.scan.all
sleep 1
shot batch
wait_for pagora.scan.rotate 1200
waited=0
while shown pagora.scan.cancel; do  # until the batch has ended
  [ $waited -lt 1200 ] || fail "the batch did not end within 120 s"
  sleep 0.1
  waited=$((waited + 1))
done
shot after-batch
# The test scanner's feeder holds ten sheets: all of them follow the first page.
gdbus call --session -d org.vimo.pagora -o /org/vimo/pagora -m org.vimo.Automation1.DescribeView \
  | grep -qF 'Page 11 of 11' || fail "the batch did not bring the feeder's ten pages"

# Ctrl+Q again: Discard quits.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+q
wait_for pagora.quit.discard 50
press pagora.quit.discard
timeout 10 sh -c "while kill -0 $pid 2>/dev/null; do sleep 0.1; done" || fail "still running 10 s after Discard"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
"$sandbox" stop "$work/box" >/dev/null
rm -rf "$work"
echo "scanned, kept, asked and closed cleanly"
