#!/usr/bin/env bash
# Keeps the tree clean: clang-format over every source of ours (it is quick),
# then clang-tidy (.clang-tidy at the top) over the sources that changed.
#   tools/lint.sh          what changed since the merge base with origin/main,
#                          or since HEAD~1 when there is no upstream
#   tools/lint.sh --all    clang-tidy over every source (some minutes)
# clang-tidy reads build/strict/compile_commands.json (configured here when
# missing), which names each real file rather than the unity units.
# Exits 1 when either tool finds something; each finding names file and line.
set -euo pipefail
cd "$(dirname "$0")/.."

all=0
for arg in "$@"; do
  case "$arg" in
    --all) all=1 ;;
    *) echo "usage: tools/lint.sh [--all]" >&2; exit 2 ;;
  esac
done

ours='^(src|tests|bench|fuzz)/.*\.(cpp|h)$'
status=0

echo "clang-format: every source" >&2
mapfile -t sources < <(git ls-files | grep -E "$ours" || true)
if [ ${#sources[@]} -gt 0 ] && ! clang-format --dry-run -Werror "${sources[@]}"; then
  echo "clang-format: the files above are not formatted (clang-format -i FILE)" >&2
  status=1
fi

if [ "$all" = 1 ]; then
  changed=("${sources[@]}")
else
  base=""
  if git rev-parse -q --verify origin/main >/dev/null; then
    base=$(git merge-base HEAD origin/main)
  elif git rev-parse -q --verify HEAD~1 >/dev/null; then
    base=HEAD~1
  fi
  if [ -z "$base" ]; then
    echo "clang-tidy: no earlier commit to compare with; tools/lint.sh --all checks the tree" >&2
    exit "$status"
  fi
  # What the commits since the base and the working tree change, and new files.
  mapfile -t changed < <({ git diff --name-only --diff-filter=d "$base" --;
                           git ls-files --others --exclude-standard; } |
                         grep -E "$ours" | sort -u || true)
fi

# A header is checked through the source of the same name beside it.
units=()
for f in "${changed[@]}"; do
  case "$f" in
    *.h) [ -f "${f%.h}.cpp" ] && units+=("${f%.h}.cpp") ;;
    *) units+=("$f") ;;
  esac
done
if [ ${#units[@]} -eq 0 ]; then
  echo "clang-tidy: no changed source" >&2
  exit "$status"
fi

if [ ! -f build/strict/compile_commands.json ]; then
  cmake --preset strict >/dev/null
fi
# The test programs include a header that the compiler building them has
# precompiled, which clang cannot read: clang-tidy gets a copy of its text.
mkdir -p build/lint
python3 - build/strict/compile_commands.json build/lint <<'EOF'
import json, os, re, shutil, sys
entries = json.load(open(sys.argv[1]))
copies = {}
def copy_of(match):
    header = match.group(1)
    if header not in copies:
        copies[header] = os.path.join(os.path.abspath(sys.argv[2]), "pch%d.hxx" % len(copies))
        shutil.copyfile(header, copies[header])
    return "-include " + copies[header]
for e in entries:
    command = e["command"].replace(" -Winvalid-pch", "")
    e["command"] = re.sub(r"-include (\S+/cmake_pch\.hxx)", copy_of, command)
json.dump(entries, open(os.path.join(sys.argv[2], "compile_commands.json"), "w"))
with open(os.path.join(sys.argv[2], "sources.txt"), "w") as listing:
    for e in entries:
        print(os.path.relpath(os.path.join(e["directory"], e["file"])), file=listing)
EOF
# Only what the build compiles (the fuzz targets are not in it).
mapfile -t units < <(printf '%s\n' "${units[@]}" | sort -u | grep -Fx -f build/lint/sources.txt || true)
echo "clang-tidy: ${#units[@]} source(s)" >&2
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if ! printf '%s\n' "${units[@]}" |
    xargs -P "$jobs" -n 4 sh -c 'clang-tidy -p build/lint --quiet "$@" || exit 1' clang-tidy; then
  echo "clang-tidy: findings above" >&2
  status=1
fi
exit "$status"
