#!/usr/bin/env bash
# Regenerates the golden traces under tests/golden/ from a fresh native
# build, after a change of behaviour that is meant. Review the diff, then
# commit the new traces with the change.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset native >/dev/null
cmake --build --preset native --target lashline
tools/golden-traces.sh --update build/native/src/lashline
