#!/bin/bash
# Installs what is needed, builds, and runs the whole test suite against a
# throwaway PostgreSQL server that the suite starts and stops itself.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
cd build
ctest -j"$(nproc)" --output-on-failure --timeout 600
