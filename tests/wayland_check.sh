#!/bin/sh
# Zavik under a Wayland compositor: weston without a screen, Qt's Wayland
# platform; the program starts, shows its main window's first frame and ends
# cleanly. Where weston cannot start here, the test says so and is skipped
# (exit status 77), never passed.
#   wayland_check.sh PROGRAM WORKDIR
program=$1
runtime=$2/wayland-runtime
rm -rf "$runtime" && mkdir -p "$runtime" && chmod 700 "$runtime"
if ! command -v weston >/dev/null; then
  echo "SKIP: weston is not installed"
  exit 77
fi
export XDG_RUNTIME_DIR="$runtime"
socket=zavik-test-$$
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston=$!
for i in $(seq 100); do [ -S "$runtime/$socket" ] && break; sleep 0.1; done
if [ ! -S "$runtime/$socket" ]; then
  echo "SKIP: weston did not start here:"
  tail -5 "$runtime/weston.log"
  kill $weston 2>/dev/null
  exit 77
fi
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland ZAVIK_STARTUP_TRACE=frame timeout 60 "$program" 2>"$runtime/zavik.log"
status=$?
kill $weston 2>/dev/null
wait $weston 2>/dev/null
cat "$runtime/zavik.log"
if [ $status -ne 0 ] || ! grep -q "main window first frame" "$runtime/zavik.log"; then
  echo "FAIL: zavik under weston ended with $status"
  exit 1
fi
echo "zavik showed its main window under weston"
