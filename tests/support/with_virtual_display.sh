#!/usr/bin/env bash
# Runs a test program on a virtual display of its own.
# xvfb-run -a looks for a free display number from a starting number, and two
# runs that start at the same moment can both take the same one (the second
# then cannot open it). ctest keeps its own display tests apart; the random
# start keeps them apart from those of another test run on the same machine.
# -noreset: Xvfb otherwise resets when its last client leaves, and a client
# that connects during the reset cannot open the display (on a busy machine a
# program that opens the display, closes it and opens it again fails so).
# With LASHLINE_XVFB_LOG set, the server logs every client's connection and
# departure into that file (for a test that counts them).
server=(-noreset -screen 0 1280x1024x24)
log=()
if [ -n "${LASHLINE_XVFB_LOG:-}" ]; then
  server+=(-audit 2)
  log=(-e "$LASHLINE_XVFB_LOG")
fi
exec xvfb-run -a -n $((100 + RANDOM % 3000)) "${log[@]}" -s "${server[*]}" "$@"
