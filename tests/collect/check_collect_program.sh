#!/usr/bin/env bash
# lashline-collect as a program: a bad command line is exit 2 with the
# reason, port 0 prints the port it took and a report token made for this
# run, the events address answers, and the report command writes the funnel
# page, never over something that is not an ordinary file.
#   check_collect_program.sh LASHLINE_COLLECT
set -euo pipefail
collect=$1
work=$(mktemp -d /tmp/lashline-collect-program-XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

for bad in "--port 70000 --db sqlite:$work/x.db" "--db" "--port 1" "--db sqlite:$work/x.db --frobnicate" \
           "--db sqlite:$work/x.db --report-token short" "report --db sqlite:$work/x.db"; do
  set +e
  # shellcheck disable=SC2086
  "$collect" $bad > "$work/out" 2> "$work/err"
  status=$?
  set -e
  [ "$status" -eq 2 ] || fail "'$bad' gave exit $status, not 2"
  grep -q "lashline-collect: " "$work/err" || fail "'$bad' said nothing"
done
set +e
"$collect" --db "mysql://x" > /dev/null 2> "$work/err"
status=$?
set -e
[ "$status" -eq 1 ] && grep -q "sqlite:FILE or postgresql://" "$work/err" || fail "a bad store address"

"$collect" --db "sqlite:$work/events.db" --port 0 > "$work/out" 2> "$work/err" &
pid=$!
for _ in $(seq 100); do grep -q "^report token: " "$work/out" 2>/dev/null && break; sleep 0.1; done
port=$(grep -o '127\.0\.0\.1:[0-9]*' "$work/out" | head -1 | cut -d: -f2)
token=$(sed -n 's/^report token: //p' "$work/out")
[ -n "$port" ] && [ "${#token}" -eq 32 ] || fail "no port or token printed: $(cat "$work/out")"
body='{"events":[{"install":"0123456789abcdef","session":"0123456789abcdef","seq":1,"kind":"start","level":1,"template":"Level_1F","time":0.5}]}'
reply=$(curl -sS --max-time 5 --data-binary "$body" "http://127.0.0.1:$port/events/lashline")
[ "$reply" = '{"accepted":1,"duplicates":0}' ] || fail "events: $reply"
code=$(curl -sS --max-time 5 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/report")
[ "$code" = 401 ] || fail "a report without the token answered $code"
curl -sS --max-time 5 -H "Authorization: Bearer $token" "http://127.0.0.1:$port/report.json" | grep -q '"starts":1' ||
  fail "report.json"
kill "$pid"
wait "$pid" || true
pid=""

"$collect" report --db "sqlite:$work/events.db" --out "$work/report.html" || fail "report"
grep -q "<svg" "$work/report.html" && grep -q "<td>Level_1F</td>" "$work/report.html" || fail "the report page"
mkdir "$work/folder"
set +e
"$collect" report --db "sqlite:$work/events.db" --out "$work/folder" 2> "$work/err"
status=$?
set -e
[ "$status" -eq 1 ] && grep -q "not an ordinary file" "$work/err" || fail "a report over a folder"
echo "lashline-collect program: passed"
