#!/usr/bin/env bash
# ./play web's server refuses a port it cannot use in one line, exit 2, and
# no traceback: one that is taken, one out of range, one that is no number.
# Usage: check_serve_web_ports.sh SERVE_WEB_PY WORK_DIR
set -uo pipefail
serve=$1 work=$2
rm -rf "$work" && mkdir -p "$work/page"
status=0
# A listener that holds a port until its standard input closes.
exec 3> >(python3 -c '
import socket, sys
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen()
print(s.getsockname()[1], flush=True)
sys.stdin.read()' >"$work/taken")
for _ in $(seq 100); do [ -s "$work/taken" ] && break; sleep 0.1; done
taken=$(cat "$work/taken")
for port in "$taken" 99999 -1 abc; do
  python3 "$serve" "$work/page" --port "$port" --exit-with-stdin </dev/null >"$work/out" 2>"$work/err"
  code=$?
  lines=$(wc -l <"$work/err")
  if [ $code -ne 2 ] || [ "$lines" -ne 1 ] || ! grep -q -- "$port" "$work/err" ||
    grep -q Traceback "$work/err"; then
    echo "FAIL: --port $port: exit $code, $lines lines on stderr:"
    cat "$work/err"
    status=1
  fi
done
exec 3>&-
exit $status
