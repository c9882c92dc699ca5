#!/usr/bin/env bash
# Golden traces: three fixed headless runs whose traces are kept under
# tests/golden/ and compared byte for byte.
#   tools/golden-traces.sh LASHLINE            compare (prints the first line that differs)
#   tools/golden-traces.sh --update LASHLINE   write the traces of this build as the new goldens
# tools/update-golden-traces.sh builds the game and runs the second form.
set -euo pipefail
update=0
if [ "${1:-}" = "--update" ]; then update=1; shift; fi
lashline=${1:?usage: tools/golden-traces.sh [--update] LASHLINE}
root=$(cd "$(dirname "$0")/.." && pwd)
golden=$root/tests/golden
export LASHLINE_ASSETS=${LASHLINE_ASSETS:-$root/assets}
work=$(mktemp -d "${TMPDIR:-/tmp}/lashline-golden-XXXXXX")
trap 'rm -rf "$work"' EXIT

# name, then the options of the run (each on a fresh settings file).
scenarios=(
  "bot|--bot --frames 1500"
  "four_swipes|--touches $golden/four_swipes.json --frames 900"
  "level_3f_bot|--bot --level Level_3F --frames 1500"
)

failed=0
for scenario in "${scenarios[@]}"; do
  name=${scenario%%|*}
  read -r -a args <<<"${scenario#*|}"
  if ! "$lashline" --headless "${args[@]}" --settings "$work/$name.settings.json" \
      --trace "$work/$name.jsonl" >/dev/null 2>"$work/$name.err"; then
    echo "golden $name: lashline ${args[*]} failed:" >&2
    cat "$work/$name.err" >&2
    failed=1
    continue
  fi
  if [ "$update" = 1 ]; then
    cp "$work/$name.jsonl" "$golden/$name.jsonl"
    echo "wrote tests/golden/$name.jsonl ($(wc -l <"$golden/$name.jsonl") lines)"
  elif ! cmp -s "$work/$name.jsonl" "$golden/$name.jsonl"; then
    # cmp fails when the files differ; under pipefail that must not end the script.
    line=$(cmp "$work/$name.jsonl" "$golden/$name.jsonl" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p' || true)
    [ -z "$line" ] && line=$(( $(wc -l <"$golden/$name.jsonl") + 1 ))  # one is a prefix of the other
    echo "golden $name: the trace differs from tests/golden/$name.jsonl first at line $line" >&2
    echo "  golden: $(sed -n "${line}p" "$golden/$name.jsonl")" >&2
    echo "  now:    $(sed -n "${line}p" "$work/$name.jsonl")" >&2
    echo "  (if the change is meant: tools/update-golden-traces.sh)" >&2
    failed=1
  fi
done
exit $failed
