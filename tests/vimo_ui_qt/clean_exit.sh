#!/bin/sh
# Quits a program while detached workers are inside the image codec, RUNS
# times, alternating the quit shortcut and SIGTERM; every run must exit 0
# and print no sanitizer report. Workers are never joined, so this is what
# shows that nothing at exit pulls memory from under them.
#   clean_exit.sh GALLERY_PROGRAM RUNS
set -eu
if [ "${1:-}" != "--inside" ]; then
  [ $# -eq 2 ] || { echo "usage: $0 GALLERY_PROGRAM RUNS" >&2; exit 2; }
  exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" --inside "$@"
fi
program=$2 runs=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

clean=0 run=1
while [ "$run" -le "$runs" ]; do
  if [ $((run % 2)) -eq 1 ]; then how=ctrl+q; else how=SIGTERM; fi
  # Gone before the start, so the last run's "busy" cannot be read as this one's.
  rm -f "$work/out" "$work/err"
  "$program" --fixture busy > "$work/out" 2> "$work/err" &
  pid=$!
  problem=
  if ! timeout 60 sh -c "until grep -q '^busy' '$work/out' 2>/dev/null; do sleep 0.05; done"; then
    problem="workers never got going"
  elif [ "$how" = ctrl+q ]; then
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name '^Gallery$' | head -n 1) || true
    if [ -z "$window" ]; then
      problem="no window"
    else
      xdotool windowfocus --sync "$window"
      xdotool key --clearmodifiers ctrl+q
    fi
  else
    kill -TERM "$pid"
  fi
  [ -z "$problem" ] || kill -KILL "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  if [ -z "$problem" ] && [ "$status" -ne 0 ]; then problem="exit status $status"; fi
  if [ -z "$problem" ] && grep -q -E 'Sanitizer|runtime error' "$work/err"; then problem="sanitizer report"; fi
  if [ -z "$problem" ]; then
    clean=$((clean + 1))
  else
    echo "run $run ($how): $problem" >&2
    tail -n 15 "$work/err" >&2
  fi
  run=$((run + 1))
done
echo "$clean of $runs runs exited cleanly"
[ "$clean" -eq "$runs" ]
