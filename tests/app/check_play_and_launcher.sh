#!/usr/bin/env bash
# The newcomer's commands: ./play passes the user's options through (only
# what they leave out is added) and lists its own options; ./lashline runs
# the built program from the root with the caller's folder and arguments,
# its build silent unless it fails; the README's examples are commands that
# run from the root as printed.
# Usage: check_play_and_launcher.sh REPO_ROOT WORK_DIR
set -uo pipefail
repo=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

source "$repo/tools/play_args.sh" || exit 1
# user's options | the headless run's options
cases=(
  "|--headless --bot --frames 300 --screenshot build/play-last-frame.png"
  "--headless|--bot --frames 300 --headless --screenshot build/play-last-frame.png"
  "--screenshot x.png|--headless --bot --frames 300 --screenshot x.png"
  "--bot --levels 3|--headless --bot --levels 3"
  "--frames=20 --bot|--headless --frames=20 --bot --screenshot build/play-last-frame.png"
  "--touches t.json|--headless --touches t.json --screenshot build/play-last-frame.png"
  "--level Level_3F|--headless --bot --frames 300 --level Level_3F --screenshot build/play-last-frame.png"
)
for c in "${cases[@]}"; do
  given=${c%%|*} wanted=${c#*|}
  # shellcheck disable=SC2086
  play_headless_args $given
  [ "${PLAY_ARGS[*]}" = "$wanted" ] || fail "./play $given runs '${PLAY_ARGS[*]}', not '$wanted'"
done
usage=$(play_usage)
for own in "./play web" "--lan" "--port N"; do
  [[ "$usage" == *"$own"* ]] || fail "./play --help does not list $own"
done

# ./lashline against a stand-in build: a cmake that talks and a program that
# says where and with what it ran.
root="$work/root" && mkdir -p "$root/build/native/src" "$work/bin" "$work/here"
cp "$repo/lashline" "$root/lashline"
touch "$root/build/native/build.ninja"
printf '#!/bin/sh\necho "ran in $PWD with: $*"\n' >"$root/build/native/src/lashline"
printf '#!/bin/sh\necho "cmake $*"\n[ -z "$CMAKE_FAILS" ]\n' >"$work/bin/cmake"
chmod +x "$root/build/native/src/lashline" "$work/bin/cmake"
said=$(cd "$work/here" && PATH="$work/bin:$PATH" "$root/lashline" --headless --settings s.json 2>&1)
[ "$said" = "ran in $work/here with: --headless --settings s.json" ] ||
  fail "./lashline printed '$said'"
said=$(cd "$work/here" && CMAKE_FAILS=1 PATH="$work/bin:$PATH" "$root/lashline" --help 2>/dev/null)
code=$?
[ $code -eq 2 ] && [ -z "$said" ] || fail "./lashline after a failed build: exit $code, printed '$said'"
said=$(cd "$work/here" && CMAKE_FAILS=1 PATH="$work/bin:$PATH" "$root/lashline" --help 2>&1)
[[ "$said" == *"cmake --build"* ]] || fail "a failed build does not show its lines: '$said'"

# The README's examples: indented lines and `code` that begin with the
# program's bare name are not commands.
bare=$(grep -nE '^ {4}lashline |`lashline( |`)|xvfb-run[^`]* lashline' "$repo/README.md")
[ -z "$bare" ] || fail "the README runs lashline as a bare command:"$'\n'"$bare"
grep -q 'build/native/src/lashline' "$repo/README.md" || fail "the README does not say where the program is"
exit $status
