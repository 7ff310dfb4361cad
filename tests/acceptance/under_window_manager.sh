#!/usr/bin/env bash
# Runs acceptance walks in a real X server with a window manager, as on a desktop: Xvfb on a
# display of its own, openbox on it, and the walks through Qt's X11 platform.
#
#   under_window_manager.sh <test_acceptance> <gtest filter>
#
# Exits 77 (skipped) when Xvfb or openbox is missing; scripts/setup installs both.
set -u
walks=$1
filter=$2
command -v Xvfb >/dev/null && command -v openbox >/dev/null || { echo "Xvfb or openbox is not installed"; exit 77; }

tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
if [ ! -s "$tmp/display" ]; then
  echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; kill "$xvfb" 2>/dev/null; rm -rf "$tmp"; exit 1
fi
export DISPLAY=":$(cat "$tmp/display")"
openbox >"$tmp/openbox.log" 2>&1 &
wm=$!
sleep 1
QT_QPA_PLATFORM=xcb "$walks" --gtest_filter="$filter"
rc=$?
kill "$wm" "$xvfb" 2>/dev/null
wait "$wm" "$xvfb" 2>/dev/null
rm -rf "$tmp"
exit $rc
