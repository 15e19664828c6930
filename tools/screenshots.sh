#!/bin/bash
# Writes a picture of each main screen to docs/screens/ (start form, log-on,
# main window, product master, purchase, delivery note, conversion, users,
# permissions, the bill screens, the debit note, receipt, a report preview;
# and filled: the cash bill's and the debit note's charts of a product, a
# receipt against a customer's bill, the cash book, a purchase's labels),
# drawn over a small generated year as a desktop shows them: on a virtual
# screen (Xvfb) with a window manager (openbox), whose title bar takes its
# share of the screen. 1366 x 768 into docs/screens/, 1024 x 768 into
# docs/screens/1024x768/. Re-run it when a screen changes.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null 2>&1 || \
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb xauth openbox >/dev/null
done
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
for size in 1366x768 1024x768; do
  dir="$PWD/docs/screens"
  [ "$size" = 1366x768 ] || dir="$dir/$size"
  display=""
  for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }; done
  Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  DISPLAY="$display" openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  sleep 1
  DISPLAY="$display" TARVO_SCREENSHOT_DIR="$dir" QT_QPA_PLATFORM=xcb \
    build/tests/screens/tarvo_screens_tests --gtest_also_run_disabled_tests \
    --gtest_filter='ScreensTest.DISABLED_WriteScreenshots'
  kill "$wm" "$xvfb"
  wait "$wm" "$xvfb" 2>/dev/null || true
  echo "Pictures in $dir"
done
