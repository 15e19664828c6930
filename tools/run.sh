#!/bin/bash
# Installs what is needed, builds, and starts TARVO. On its first start the
# program creates its own data server in build/src/app/tarvodata and a demo
# data file "demo".
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
exec build/src/app/tarvo
