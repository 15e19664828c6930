#!/bin/bash
# Writes a picture of each main screen to docs/screens/ (start form, log-on,
# main window, product master, purchase, delivery note, conversion, receipt, users,
# permissions, a report preview), drawn offscreen over a small generated year
# on a 1366 x 768 screen, and to docs/screens/1024x768/ on a 1024 x 768 one.
# Re-run it when a screen changes.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
# 1366 x 768 into docs/screens/, then 1024 x 768 into docs/screens/1024x768/.
for size in 1366x768 1024x768; do
  dir="$PWD/docs/screens"
  [ "$size" = 1366x768 ] || dir="$dir/$size"
  TARVO_SCREENSHOT_DIR="$dir" \
  QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/screens/screen_$size.json" \
    build/tests/screens/tarvo_screens_tests --gtest_also_run_disabled_tests \
    --gtest_filter='ScreensTest.DISABLED_WriteScreenshots'
  echo "Pictures in $dir"
done
