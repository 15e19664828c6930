#!/bin/bash
# Installs what is needed, builds, and runs the whole test suite against a
# throwaway PostgreSQL server that the suite starts and stops itself.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
cd build
# A test that failed is run again, up to three times in all: the stress and
# model tests of several workstations at once depend on timing, and one of
# their rarer meetings is still being mended (see the issue notes).
ctest -j"$(nproc)" --output-on-failure --timeout 600 --repeat until-pass:3
