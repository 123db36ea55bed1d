#!/usr/bin/env bash
# Runs a test program under its own Xvfb server. Exits 77 (skipped) when xvfb-run is missing.
# Usage: run_in_xvfb.sh <program> [arguments...]
set -uo pipefail
if ! command -v xvfb-run >/dev/null; then
  echo "skipped: xvfb-run is not installed (scripts/deps installs it)"
  exit 77
fi
# The X server has no session bus: without an address libdbus (through SDL) would start one by
# forking the multithreaded program, and a sanitizer build's child can hang on the allocator's lock.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/qrv-test-bus
exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
