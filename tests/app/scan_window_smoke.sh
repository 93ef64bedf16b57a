#!/bin/sh
# Scanning in a real window: Pagora under Xvfb against the private stack's
# test scanner. A page is scanned; Back, then "Start scanning" again brings
# the page back for review; Ctrl+Q asks first while the page is not saved
# ("Cancel" keeps the program open, "Discard" quits it). Three pages held,
# the same point is clicked twice after "Move before previous page" and
# after "Rotate right": the second click presses the same control or
# nothing, never another; Ctrl+Z brings a removed page back. With the feeder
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

# The middle of control $1 as "X Y", where the program last said it is.
centre() { awk -v id="$1" '$1 == id { print int($2 + $4 / 2), int($3 + $5 / 2); exit }' "$controls"; }
# The control at point ($1, $2), or nothing.
control_at() {
  awk -v x="$1" -v y="$2" '$2 <= x && x < $2 + $4 && $3 <= y && y < $3 + $5 { print $1; exit }' "$controls"
}
click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
# Waits up to $2 tenths of a second for control $1 to go.
wait_gone() {
  waited=0
  while shown "$1"; do
    [ $waited -lt "$2" ] || fail "control $1 still shown after $(($2 / 10)) s"
    sleep 0.1
    waited=$((waited + 1))
  done
}
scan_one_more() {
  press pagora.scan.again
  wait_for pagora.scan.start 50
  press pagora.scan.start
  wait_for pagora.scan.rotate 600
}
scan_one_more
scan_one_more
press pagora.scan.previous  # page 2 of 3
wait_for pagora.scan.next 50
sleep 0.5

# "Move before previous page" twice at one point: the page moves once, and
# the second click lands where the button was, on no other control.
set -- $(centre pagora.scan.move-earlier)
[ $# -eq 2 ] || fail "no Move before previous page on page 2 of 3"
click_at "$1" "$2"
wait_gone pagora.scan.move-earlier 50
sleep 0.5
under=$(control_at "$1" "$2")
[ -z "$under" ] || fail "after moving the page, $under lies under the pointer"
click_at "$1" "$2"
sleep 1
shown pagora.scan.undo-remove && fail "the second click removed a page"
shown pagora.scan.move-later || fail "the second click changed the page shown"

# "Rotate right" twice at one point: both clicks turn the page.
set -- $(centre pagora.scan.rotate)
click_at "$1" "$2"
wait_for pagora.scan.recognize 100  # its text is out of date now
sleep 0.5
under=$(control_at "$1" "$2")
[ "$under" = pagora.scan.rotate ] || fail "after turning the page, ${under:-nothing} lies under the pointer"
click_at "$1" "$2"
sleep 1
under=$(control_at "$1" "$2")
[ "$under" = pagora.scan.rotate ] || fail "after turning the page again, ${under:-nothing} lies under the pointer"
xdotool search --onlyvisible --name 'Save scanned page' >/dev/null 2>&1 && fail "the second click opened the export dialog"
shot turned-twice

# A removed page is one Ctrl+Z away.
press pagora.scan.delete-page
wait_for pagora.scan.undo-remove 50
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+z
wait_gone pagora.scan.undo-remove 50
shot removal-undone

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
# The test scanner's feeder holds ten sheets: all of them follow the three pages held.
gdbus call --session -d org.vimo.pagora -o /org/vimo/pagora -m org.vimo.Automation1.DescribeView \
  | grep -qF 'Page 13 of 13' || fail "the batch did not bring the feeder's ten pages"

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
