#!/bin/bash
# Writes a picture of each main screen to docs/screens/ (start form, log-on,
# main window, product master, purchase, delivery note, conversion, receipt, users,
# permissions, a report preview), drawn offscreen on a 1366 x 768 screen
# over a small generated year. Re-run it when a screen changes.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
export TARVO_SCREENSHOT_DIR="$PWD/docs/screens"
export QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/screens/screen_1366x768.json"
build/tests/screens/tarvo_screens_tests --gtest_also_run_disabled_tests \
  --gtest_filter='ScreensTest.DISABLED_WriteScreenshots'
echo "Pictures in $TARVO_SCREENSHOT_DIR"
