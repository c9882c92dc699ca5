#!/usr/bin/env bash
# The bot plays STAGES stages (default 200) in one process. Fails when a stage
# is not won, when resident memory keeps growing once the first stages are
# behind (more than 5% + 8 MiB between stage STAGES/4 and the last), or when
# the trace holds an error line the game does not write on purpose. Prints the
# resident memory after stages 1, STAGES/4 and STAGES, and the peak (VmHWM)
# by the last stage.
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
peak=0
while IFS= read -r line; do
  [[ $line == level\ * ]] || continue
  count=$((count + 1))
  # One read of both; once the process is ending (after its last line) the
  # figures are gone and the previous stage's stand.
  figures=$(awk '/^VmHWM:/ {h = $2} /^VmRSS:/ {r = $2} END {print h, r}' \
    "/proc/$pid/status" 2>/dev/null || true)
  hwm=${figures%% *}
  now=${figures#* }
  [ -n "$now" ] || now=${rss[$((count - 1))]:-0}
  [ -z "$hwm" ] || peak=$hwm
  rss[$count]=$now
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
echo "soak: $stages stages won; resident memory ${rss[1]} KiB after stage 1, $early KiB after stage $((stages / 4)), $last KiB after stage $stages, peak $peak KiB"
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
