#!/usr/bin/env bash
# The bot plays STAGES stages (default 200) in one process. Fails when a stage
# is not won, when resident memory keeps growing once the first stages are
# behind (more than 5% + 8 MiB between stage STAGES/4 and the last), or when
# the trace holds an error line the game does not write on purpose.
#   tools/soak.sh LASHLINE [STAGES]
set -euo pipefail
lashline=${1:?usage: tools/soak.sh LASHLINE [STAGES]}
stages=${2:-200}
root=$(cd "$(dirname "$0")/.." && pwd)
export LASHLINE_ASSETS=${LASHLINE_ASSETS:-$root/assets}
work=$(mktemp -d "${TMPDIR:-/tmp}/lashline-soak-XXXXXX")
trap 'rm -rf "$work"' EXIT
# Error lines a bot run writes on purpose (none today); extended regular expression.
expected_errors='^$'

mkfifo "$work/stages"
"$lashline" --headless --bot --levels "$stages" --settings "$work/settings.json" \
  --trace "$work/trace.jsonl" >"$work/stages" 2>"$work/stderr" &
pid=$!
declare -a rss
count=0
while IFS= read -r line; do
  [[ $line == level\ * ]] || continue
  count=$((count + 1))
  rss[$count]=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  [[ $line == *" won "* ]] || { echo "soak: stage $count not won: $line" >&2; }
done <"$work/stages"
if ! wait "$pid"; then
  echo "soak: lashline failed after $count of $stages stages" >&2
  tail -n 20 "$work/stderr" >&2
  exit 1
fi
[ "$count" -eq "$stages" ] || { echo "soak: $count stages of $stages" >&2; exit 1; }

early=${rss[$((stages / 4 > 0 ? stages / 4 : 1))]}
last=${rss[$stages]}
echo "soak: $stages stages won; resident memory ${rss[1]} KiB after stage 1, $early KiB after stage $((stages / 4)), $last KiB after stage $stages"
if [ "$last" -gt $((early + early / 20 + 8192)) ]; then
  echo "soak: resident memory keeps growing ($early KiB -> $last KiB)" >&2
  exit 1
fi
errors=$(grep '"type":"log","level":"error"' "$work/trace.jsonl" |
  sed 's/.*"text":"\(.*\)"}$/\1/' | grep -Ev "$expected_errors" || true)
if [ -n "$errors" ]; then
  echo "soak: unexpected error lines in the trace:" >&2
  echo "$errors" | sort | uniq -c | sort -rn | head -n 20 >&2
  exit 1
fi
