#!/usr/bin/env bash
# The window on a machine whose speakers cannot be opened (OpenAL's ALSA
# backend pointed at a device that is not there): standard error carries the
# game's one line about it, and none of the audio libraries' own, with and
# without --verbose.
# Usage: check_window_without_audio.sh WRAPPER LASHLINE WORK_DIR
set -uo pipefail
wrapper=$1 lashline=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
printf '[general]\ndrivers = alsa\n[alsa]\ndevice = lashline-no-such-device\n' >"$work/alsoft.conf"
export ALSOFT_CONF="$work/alsoft.conf" ALSOFT_DRIVERS=alsa
unset ALSOFT_LOGLEVEL
status=0
for verbose in "" --verbose; do
  if ! bash "$wrapper" "$lashline" --frames 5 --settings "$work/settings.json" $verbose \
    2>"$work/err.txt"; then
    echo "FAIL: the window run ${verbose:-without --verbose} did not end well:"
    cat "$work/err.txt"
    status=1
  fi
  said=$(grep -c 'no audio device' "$work/err.txt")
  noise=$(grep -cE '^(ALSA lib|AL lib)' "$work/err.txt")
  if [ "$said" -ne 1 ] || [ "$noise" -ne 0 ]; then
    echo "FAIL: ${verbose:-without --verbose}: the game's line $said times (not once), $noise library lines:"
    cat "$work/err.txt"
    status=1
  fi
done
exit $status
