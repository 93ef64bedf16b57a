#!/bin/sh
# The automation interface end to end: the real program, offscreen and live,
# against the private print service, published on a private session bus.
# Clients list its resources, invoke actions and operations, press controls
# and read the described screen; each effect is checked through the screen
# or the print service. A second start shows the first window and exits 0;
# the offscreen tools never touch the name. Every action the desktop entry
# lists runs through ActivateAction, and with none running the bus starts
# the program through its service file for one of them.
#   automation_bus_smoke.sh PAGORA_PROGRAM SANDBOX_SCRIPT DESKTOP_FILE SERVICE_TEMPLATE
set -eu
if [ "${1:-}" != "--inside" ]; then
  [ $# -eq 4 ] || { echo "usage: $0 PAGORA_PROGRAM SANDBOX_SCRIPT DESKTOP_FILE SERVICE_TEMPLATE" >&2; exit 2; }
  # The private bus reads its services from here when it starts.
  services=$(mktemp -d)
  trap 'rm -rf "$services"' EXIT
  mkdir -p "$services/dbus-1/services"
  sed "s|@PAGORA_SERVICE_EXEC@|$1|" "$4" > "$services/dbus-1/services/org.vimo.pagora.service"
  XDG_DATA_DIRS=$services dbus-run-session -- "$0" --inside "$@"
  exit
fi
program=$2
sandbox=$3
desktop_file=$4
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d)
chmod 755 "$work"
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  started=$(gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.GetConnectionUnixProcessID org.vimo.pagora 2>/dev/null | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p')
  [ -n "$started" ] && kill "$started" 2>/dev/null || true
  "$sandbox" stop "$work/box" >/dev/null 2>&1 || true
  rm -rf "$work"
}
fail() {
  echo "FAIL: $*" >&2
  echo "program output:" >&2; cat "$work/out" >&2 || true
  cleanup
  exit 1
}
# retry TRIES COMMAND...: every 100 ms until it succeeds.
retry() {
  tries=$1; shift
  while [ "$tries" -gt 0 ]; do
    if "$@" >/dev/null 2>&1; then return 0; fi
    tries=$((tries - 1))
    sleep 0.1
  done
  return 1
}
call() {  # call METHOD ARGS...: one method of the automation interface
  method=$1; shift
  gdbus call --session -d org.vimo.pagora -o /org/vimo/pagora -m "org.vimo.Automation1.$method" "$@"
}
owned() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.NameHasOwner org.vimo.pagora | grep -q true
}
owner() {
  gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
    -m org.freedesktop.DBus.GetNameOwner org.vimo.pagora
}
lists() { call ListResources | grep -qF "$1"; }
shows() { call DescribeView | grep -qF "$1"; }
hex() { printf %s "$1" | od -An -tx1 | tr -d ' \n'; }

eval "$("$sandbox" start "$work/box")" || fail "the private print service did not start"

# The tools run offscreen without taking the name, before and while it is owned.
"$program" --describe > "$work/describe" 2>>"$work/out" || fail "--describe failed"
owned && fail "--describe took the bus name"

"$program" > "$work/out" 2>&1 &
pid=$!
retry 200 owned || fail "the program did not take org.vimo.pagora within 20 s"
first_owner=$(owner)
gdbus introspect --session -d org.vimo.pagora -o /org/vimo/pagora > "$work/introspect" || fail "no introspection"
for m in ListResources InvokeAction InvokeOperation DescribeView Activate ActivateAction; do
  grep -q "$m(" "$work/introspect" || fail "introspection lacks $m"
done

# The first refresh brings the print queue and the test scanners.
printer_id=pagora.printer.$(hex Pagora_Virtual_Printer)
retry 300 lists "$printer_id" || fail "no printer resource after the first refresh"
lists '"id":"vimo.control:pagora.history.open","type":"vimo.control"' || fail "no control resource on the dashboard"
"$program" --list-actions > "$work/actions" || fail "--list-actions failed"
grep -q "^pagora	scan-document	Scan a document$" "$work/actions" || fail "--list-actions lacks scan-document"

# A held job appears as a resource after "refresh".
request=$(lp -d Pagora_Virtual_Printer -H hold "$work/describe") || fail "could not submit a held job"
job=$(echo "$request" | sed -n 's/^request id is \([^ ]*\) .*/\1/p')
[ -n "$job" ] || fail "no job id in: $request"
job_id=pagora.job.$(hex "$job")
lists "$job_id" && fail "the job is listed before any refresh"
"$program" --invoke pagora refresh > "$work/answer" || fail "refresh: $(cat "$work/answer")"
grep -qx '{"result":"handled"}' "$work/answer" || fail "refresh answered $(cat "$work/answer")"
retry 300 lists "$job_id" || fail "the held job did not appear after refresh"

# Pressing a control navigates; the next description shows it at once.
"$program" --invoke vimo.control:pagora.history.open invoke > "$work/answer" || fail "history: $(cat "$work/answer")"
shows "Documents retained by your print service" || fail "the history screen is not shown after the press"

# Segment 2 of the scan resolution.
call InvokeAction pagora scan-document '' | grep -qF '{"result":"handled"}' || fail "scan-document not handled"
shows "Choose the scanner and how this page should look" || fail "the scan screen is not shown"
shows '"selected_label": "300 dpi"' || fail "the resolution does not start at 300 dpi"
call InvokeAction vimo.control:pagora.scan.resolution.select select '{"index":2}' | grep -qF '"handled"' \
  || fail "select was not handled"
shows '"selected_label": "600 dpi"' || fail "segment 2 was not selected"
call InvokeAction vimo.control:pagora.scan.resolution.select select '{"index":7}' \
  | grep -qF '"error":"segment index out of range"' || fail "an index outside the control was not refused"
shows '"selected_label": "600 dpi"' || fail "a refused select changed the selection"

# Cancel the job by its resource: the print service no longer holds it.
held() { lpstat -W not-completed -o Pagora_Virtual_Printer | grep -q "^$job "; }
held || fail "the job is not waiting before cancel"
call InvokeAction "$job_id" cancel '' | grep -qF '"handled"' || fail "cancel not handled"
retry 300 sh -c "! lpstat -W not-completed -o Pagora_Virtual_Printer | grep -q '^$job '" \
  || fail "the job is still waiting after cancel"
# The program then refreshes and shows the dashboard with its notice; wait for
# that, so it does not replace the screen the next call opens.
retry 300 shows "Document canceled" || fail "no notice after cancel"

# The raw operation and its answers, over the bus.
call InvokeOperation 2 pagora.operation '"\"queue\""' | grep -qF '"handled"' || fail "queue not handled"
shows "Every document, in one place" || fail "the queue screen is not shown"
call InvokeOperation 1 pagora.operation '"\"queue\""' \
  | grep -qF 'Pagora operation has the wrong execution kind' || fail "a wrong kind was not refused"
call InvokeOperation 1 pagora.operation '"[[[["' | grep -qF 'invalid Pagora operation: ' \
  || fail "invalid JSON was not refused"
call InvokeOperation 0 pagora.operation '"\"queue\""' | grep -qF '"not-handled"' || fail "kind 0 was handled"
call InvokeAction nowhere invoke '' | grep -qF '"failed"' || fail "an unknown resource was not refused"
# Wrong argument types (gdbus would check them itself): an error reply, no crash.
dbus-send --session --print-reply --dest=org.vimo.pagora /org/vimo/pagora org.vimo.Automation1.InvokeOperation \
  int32:1 string:pagora.operation > "$work/answer" 2>&1 && fail "a call with the wrong signature got an answer"
grep -qF "InvokeOperation takes (yss), not (is)" "$work/answer" || fail "wrong signature: $(cat "$work/answer")"

# The desktop's application interface.
gdbus call --session -d org.vimo.pagora -o /org/vimo/pagora -m org.freedesktop.Application.ActivateAction \
  open-history '[]' '{}' > /dev/null || fail "ActivateAction open-history failed"
shows "Documents retained by your print service" || fail "ActivateAction did not open the history"
actions=$(sed -n 's/^Actions=//p' "$desktop_file" | tr ';' ' ')
[ "$(echo $actions | wc -w)" -eq 8 ] || fail "the desktop entry lists $actions"
for action in $actions; do
  grep -q "^\[Desktop Action $action\]$" "$desktop_file" || fail "the desktop entry has no group for $action"
  gdbus call --session -d org.vimo.pagora -o /org/vimo/pagora -m org.freedesktop.Application.ActivateAction \
    "$action" '[]' '{}' > /dev/null || fail "ActivateAction $action failed"
done
gdbus call --session -d org.vimo.pagora -o /org/vimo/pagora -m org.freedesktop.Application.ActivateAction \
  no-such-action '[]' '{}' > /dev/null 2>&1 && fail "an unknown application action was accepted"
gdbus call --session -d org.vimo.pagora -o /org/vimo/pagora -m org.freedesktop.Application.Activate '{}' \
  > /dev/null || fail "Activate failed"

# A second start asks the first to show its window and leaves.
timeout 20 "$program" > "$work/second" 2>&1 || fail "the second start did not exit 0: $(cat "$work/second")"
"$program" --describe > /dev/null 2>>"$work/out" || fail "--describe failed while the program runs"
[ "$(owner)" = "$first_owner" ] || fail "the name changed owner"
kill -0 "$pid" || fail "the first instance is gone"

kill "$pid"
wait "$pid" || fail "the program did not end cleanly on SIGTERM"
pid=
retry 50 sh -c '! gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus -m org.freedesktop.DBus.NameHasOwner org.vimo.pagora | grep -q true' \
  || fail "the name outlived the program"

# With none running, an application action starts the program by its name.
# (Navigation waits for nothing: before the first refresh the screens that
# show its lists stay closed, so the action here is one that needs none.)
gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
  -m org.freedesktop.DBus.UpdateActivationEnvironment \
  "{'QT_QPA_PLATFORM': 'offscreen', 'CUPS_SERVER': '$CUPS_SERVER', 'SANE_CONFIG_DIR': '$SANE_CONFIG_DIR', 'HOME': '$HOME', 'DBUS_SYSTEM_BUS_ADDRESS': '$DBUS_SYSTEM_BUS_ADDRESS'}" \
  > /dev/null || fail "could not set the activation environment"
timeout 30 "$program" --activate-action find-printers > "$work/answer" 2>&1 \
  || fail "--activate-action did not start the program: $(cat "$work/answer")"
owned || fail "the started program does not own the name"
shows "Add a printer" || fail "the started program does not show the printer search"
cleanup
echo "automation over the session bus: ok"
