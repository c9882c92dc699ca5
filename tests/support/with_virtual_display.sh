#!/usr/bin/env bash
# Runs a test program on a virtual display of its own.
# xvfb-run -a looks for a free display number from a starting number, and two
# runs that start at the same moment can both take the same one (the second
# then cannot open it). ctest keeps its own display tests apart; the random
# start keeps them apart from those of another test run on the same machine.
exec xvfb-run -a -n $((100 + RANDOM % 3000)) -s "-screen 0 1280x1024x24" "$@"
