#!/bin/sh
# Printing in a real window: Pagora under Xvfb against the private print
# service, with a private session bus where no portal answers, so Qt's own
# file dialog opens. xdotool presses "Print a document", types a PDF's path
# into the dialog, sets 3 copies and two-sided on the print screen and
# presses "Print"; the virtual printer must record exactly that job. The
# program says where its controls are (VIMO_UI_CONTROL_MAP), so the clicks
# follow the layout. A PDF
# that takes minutes to draw shows the preview first loading, then
# unavailable. With a SHOTS folder, the window is saved there in each state,
# wide and narrow.
#   print_window_smoke.sh PAGORA_PROGRAM SANDBOX_SCRIPT [SHOTS]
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

# A one-page document: a title bar and lines of text.
{
  printf '%%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n'
  printf '2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n'
  printf '3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents 4 0 R'
  printf '/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>>>>> endobj\n'
  printf '4 0 obj <<>>\nstream\n0.17 0.36 0.64 rg 50 740 495 60 re f\n'
  printf 'BT /F1 28 Tf 1 g 70 758 Td (Travel plan) Tj ET\n0.2 g\n'
  y=700
  while [ $y -gt 100 ]; do printf 'BT /F1 12 Tf 50 %d Td (Day trip by train, museum at ten, lunch by the river.) Tj ET\n' $y; y=$((y - 22)); done
  printf 'endstream\nendobj\ntrailer <</Root 1 0 R>>\n%%%%EOF\n'
} > "$work/Travel plan.pdf"
# A page of a million full-page fills: minutes to draw.
{
  printf '%%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n'
  printf '2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n'
  printf '3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents 4 0 R>> endobj\n'
  printf '4 0 obj <<>>\nstream\n0 0 1 rg\n'
  yes '0 0 595 842 re f' | head -n 1000000
  printf 'endstream\nendobj\ntrailer <</Root 1 0 R>>\n%%%%EOF\n'
} > "$work/Slow drawing.pdf"

eval "$("$sandbox" start "$work/box")" || fail "the private print service did not start"
jobs_log=$work/box/printed/jobs.log

shot() {  # shot NAME: the window as it is now, when shots are wanted
  [ -n "$shots" ] || return 0
  sleep 0.5
  import -window "$window" "$shots/print-$1.png" || fail "no screenshot $1"
}
narrow() { xdotool windowsize --sync "$window" 520 820; }
wide() { xdotool windowsize --sync "$window" 1280 800; }
controls=$work/controls
press() { click_control "$window" "$controls" "$1"; }
choose() {  # choose PATH: press "Print a document" and pick PATH in Qt's dialog
  press pagora.print
  dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Choose a document to print$' | head -n 1) || true
  [ -n "$dialog" ] || fail "no file dialog titled 'Choose a document to print' within 20 s"
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 5 "$1"
  xdotool key Return
  sleep 0.5
  xdotool windowfocus --sync "$window"
}

VIMO_UI_CONTROL_MAP=$controls "$program" > "$work/out" 2>&1 &
pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pagora$' | head -n 1) || true
[ -n "$window" ] || fail "no Pagora window within 20 s"
xdotool windowfocus --sync "$window"
sleep 3  # the first refresh brings the dashboard

choose "$work/Slow drawing.pdf"
shot loading-wide
narrow
shot loading-narrow
sleep 7  # the page is given up after 5 s
shot unavailable-narrow
wide
shot unavailable-wide
press pagora.print.cancel

choose "$work/Travel plan.pdf"
sleep 2
shot ready-wide
narrow
shot ready-narrow
wide
sleep 0.5

lines() { cat "$jobs_log" 2>/dev/null | wc -l; }
before=$(lines)
press pagora.print.copies
xdotool key ctrl+a
xdotool type 3
press pagora.print.two-sided
press pagora.print.submit
waited=0
while [ "$(lines)" -le "$before" ]; do
  [ $waited -lt 150 ] || fail "no job reached the virtual printer within 30 s"
  sleep 0.2
  waited=$((waited + 1))
done
job=$(tail -n 1 "$jobs_log")
case $job in
  "copies=3 sides=two-sided-long-edge type=application/pdf name=Travel plan.pdf") echo "printed: $job" ;;
  *) fail "the printer received '$job'" ;;
esac
sleep 2
shot sent

quit_with_shortcut "$window"
"$sandbox" stop "$work/box" >/dev/null
rm -rf "$work"
echo "closed cleanly"
