#!/usr/bin/env bash
# The display tests' virtual display holds on a busy machine:
#  - a client leaving does not reset the server (what one client leaves on
#    the display is still there for the next), and
#  - the game window opens the display once per run (a server that resets
#    can be gone between two opens).
# Usage: check_virtual_display.sh WRAPPER LASHLINE WORK_DIR
set -uo pipefail
wrapper=$1 lashline=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
status=0

kept=$(bash "$wrapper" bash -c \
  'xprop -root -f LASHLINE_MARK 8s -set LASHLINE_MARK kept && xprop -root LASHLINE_MARK' 2>&1)
if [[ "$kept" != *'"kept"'* ]]; then
  echo "FAIL: the virtual display reset when its first client left: $kept"
  status=1
fi

if ! LASHLINE_XVFB_LOG="$work/server.log" bash "$wrapper" \
  "$lashline" --frames 3 --mute --settings "$work/settings.json" 2>"$work/err.txt"; then
  echo "FAIL: the window did not run its three frames:"
  cat "$work/err.txt"
  status=1
fi
opens=$(grep -c ' connected from ' "$work/server.log" 2>/dev/null)
opens=${opens:-0}
if [ "$opens" -ne 1 ]; then
  echo "FAIL: the window run opened the display $opens times, not once:"
  cat "$work/server.log"
  status=1
fi
exit $status
