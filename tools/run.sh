#!/bin/bash
# Installs what is needed, builds the program and its set-up alone (the
# tests and benchmarks are tools/test.sh's), makes this workstation's data
# server with the demo data file on the first run, and starts TARVO.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh tarvo tarvo-setup
build/src/app/tarvo-setup
exec build/src/app/tarvo
