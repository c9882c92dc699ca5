#!/usr/bin/env bash
# The analytics load test: GAMES bot games in parallel (3 levels each, each
# its own install with its queue beside its own settings file) send their
# level events to one collector on SQLite, which is killed (SIGKILL) and
# started again on the same port while they play. At the end the report
# must count exactly 3 x GAMES starts and 3 x GAMES wins: nothing lost,
# nothing twice.
#   tools/analytics-load-test.sh [LASHLINE [LASHLINE_COLLECT [GAMES]]]
set -euo pipefail
lashline=${1:-build/native/src/lashline}
collect=${2:-build/native/src/collect/lashline-collect}
games=${3:-200}
work=$(mktemp -d /tmp/lashline-load-XXXXXX)
collector=""
cleanup() {
  [ -n "$collector" ] && kill "$collector" 2>/dev/null || true
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
token=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')

# Starts the collector on port $1 (0: a free one); sets $collector and $port.
start_collector() {
  : > "$work/collect.out"
  "$collect" --db "sqlite:$work/events.db" --port "$1" --report-token "$token" \
    > "$work/collect.out" 2>> "$work/collect.err" &
  collector=$!
  for _ in $(seq 100); do
    port=$(grep -o '127\.0\.0\.1:[0-9]*' "$work/collect.out" 2>/dev/null | head -1 | cut -d: -f2 || true)
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "analytics load test: the collector did not start:" >&2
  cat "$work/collect.err" >&2
  exit 1
}

start_collector 0
url="http://127.0.0.1:$port/events/lashline"
echo "analytics load test: $games games, 3 levels each, collector at $url"
SECONDS=0
pids=()
for i in $(seq "$games"); do
  mkdir -p "$work/game$i"
  "$lashline" --headless --bot --levels 3 --settings "$work/game$i/settings.json" \
    --analytics "$url" > "$work/game$i/out" 2> "$work/game$i/err" &
  pids+=($!)
done

# Kill the collector once the games are under way, and bring it back.
for _ in $(seq 600); do
  done_levels=$(cat "$work"/game*/out 2>/dev/null | grep -c ' won ' || true)
  [ "$done_levels" -ge $((games / 2)) ] && break
  sleep 0.05
done
kill -9 "$collector"
wait "$collector" 2>/dev/null || true
echo "analytics load test: collector killed after $done_levels won levels; restarting"
sleep 0.5
start_collector "$port"

failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed=$((failed + 1))
    echo "game $((i + 1)) failed:" >&2
    tail -3 "$work/game$((i + 1))/err" >&2
  fi
done
echo "analytics load test: games done in ${SECONDS} s"
[ "$failed" -eq 0 ] || { echo "analytics load test: $failed games failed" >&2; exit 1; }

report=$(curl -sS --max-time 10 -H "Authorization: Bearer $token" "http://127.0.0.1:$port/report.json")
python3 - "$games" "$report" <<'PY'
import json, sys
games = int(sys.argv[1])
levels = json.loads(sys.argv[2])["levels"]
starts = sum(l["starts"] for l in levels)
wins = sum(l["wins"] for l in levels)
losses = sum(l["losses"] for l in levels)
print(f"analytics load test: report: {starts} starts, {wins} wins, {losses} losses")
for l in levels:
    print(f"  level {l['level']} {l['template']}: {l['starts']} starts, {l['wins']} wins")
if starts != 3 * games or wins != 3 * games or losses != 0:
    print(f"analytics load test: FAILED, expected {3 * games} starts and {3 * games} wins", file=sys.stderr)
    sys.exit(1)
print("analytics load test: passed")
PY
