#!/bin/bash
# Configures and builds into build/ (Ninja, ccache when present): the targets
# named (tools/run.sh: the program and its set-up), else everything, the
# tests and benchmarks included (tools/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build "$@"
