#!/usr/bin/env bash
# Runs a test program under its own Xvfb server. Exits 77 (skipped) when xvfb-run is missing.
# Usage: run_in_xvfb.sh <program> [arguments...]
set -uo pipefail
source "$(dirname "$0")/xvfb_common.sh"
xvfb_require xvfb-run
exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
