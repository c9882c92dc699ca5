#!/usr/bin/env bash
# Runs every benchmark program briefly and fails when any benchmark reports
# an error: each checks that it measured real work (the character running,
# the runner on its floor, every child destroyed), so a benchmark that no
# longer measures what it says fails here. Times are not judged.
#   tools/bench-check.sh [BENCH_DIR]   (default build/native/bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build/native/bench}
export LASHLINE_ASSETS=${LASHLINE_ASSETS:-$root/assets}
work=$(mktemp -d "${TMPDIR:-/tmp}/lashline-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
programs=("$dir"/bench_*)
[ -x "${programs[0]}" ] || { echo "bench-check: no benchmark programs in $dir" >&2; exit 1; }
failed=0
for program in "${programs[@]}"; do
  [ -x "$program" ] && [ -f "$program" ] || continue
  name=$(basename "$program")
  if ! "$program" --benchmark_min_time=0.01 --benchmark_format=json \
      --benchmark_out="$work/$name.json" >/dev/null 2>"$work/$name.stderr"; then
    echo "bench-check: $name failed to run:" >&2
    tail -5 "$work/$name.stderr" >&2
    failed=1
    continue
  fi
  if ! python3 - "$work/$name.json" "$name" <<'PY'
import json, sys
path, name = sys.argv[1], sys.argv[2]
runs = json.load(open(path)).get("benchmarks", [])
# A benchmark that this machine cannot run at all (no database server, say)
# says so with an error message beginning "skipped:"; it is listed, not failed.
failed = [r for r in runs if r.get("error_occurred")]
skipped = [r for r in failed if r.get("error_message", "").startswith("skipped:")]
errors = [r for r in failed if r not in skipped]
for r in skipped:
    print(f"bench-check: {name} {r['name']}: {r['error_message']}", file=sys.stderr)
for r in errors:
    print(f"bench-check: {name} {r['name']}: {r.get('error_message', 'error')}", file=sys.stderr)
if not runs:
    print(f"bench-check: {name} ran no benchmark", file=sys.stderr)
print(f"{name}: {len(runs) - len(failed)} of {len(runs)} measured real work"
      + (f", {len(skipped)} skipped" if skipped else ""))
sys.exit(1 if errors or not runs else 0)
PY
  then
    failed=1
  fi
done
exit "$failed"
