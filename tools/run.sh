#!/bin/bash
# Installs what is needed, builds, makes this workstation's data server with
# the demo data file on the first run, and starts TARVO.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
build/src/app/tarvo-setup
exec build/src/app/tarvo
