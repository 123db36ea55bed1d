#!/usr/bin/env bash
# Screenshot test of the real window: under one Xvfb server, for OculoPA (RGB565) and then
# OculoPB (RGB555), the pattern program shows its frame, the root window is captured and the
# checker verifies the pattern. Then, under a second server of 1280x1024, the full-screen pair
# OculoXA and OculoXB show it with a page flip: scaled 2x at (0, 32) with black bars above and
# below. Exits 77 (skipped) when a tool is missing.
# Usage: xvfb_screenshot.sh <pattern program> <DLL folder> <work folder>
set -uo pipefail

program=$1
dll=$2
work=$3
here=$(cd "$(dirname "$0")" && pwd)

source "$(dirname "$0")/../../support/xvfb_common.sh"
xvfb_require xvfb-run xwd convert python3
if [[ -z "${QRV_IN_XVFB:-}" ]]; then
  rm -rf "$work"
  mkdir -p "$work"
  status=0
  xvfb-run -a -s "-screen 0 1024x768x24" env QRV_IN_XVFB=window bash "$0" "$@" || status=1
  xvfb-run -a -s "-screen 0 1280x1024x24" env QRV_IN_XVFB=full bash "$0" "$@" || status=1
  exit $status
fi

status=0
if [[ "$QRV_IN_XVFB" == full ]]; then
  builds=("OculoXA RGB565" "OculoXB RGB555")
  flip=flip
  expected=(2 0 32)
else
  builds=("OculoPA RGB565" "OculoPB RGB555")
  flip=
  expected=()
fi
for build in "${builds[@]}"; do
  read -r name format <<<"$build"
  markers="$work/$name"
  mkdir -p "$markers"
  echo "=== $name ($format)"
  QRV_DISPLAY_FORMAT=$format "$program" "$dll/$name.so" "$markers" $flip &
  pid=$!
  for _ in $(seq 200); do
    [[ -e "$markers/ready" ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ ! -e "$markers/ready" ]]; then
    echo "$name: the program showed no frame"
    kill "$pid" 2>/dev/null
    wait "$pid"
    status=1
    continue
  fi
  # Give the X server a moment to draw what was presented.
  sleep 0.5
  if ! xwd -root -silent | convert xwd:- "ppm:$work/$name.ppm"; then
    echo "$name: no screenshot"
    status=1
  fi
  touch "$markers/exit"
  if ! wait "$pid"; then
    echo "$name: the program failed"
    status=1
  fi
  python3 "$here/check_screenshot.py" "$work/$name.ppm" "${expected[@]}" || status=1
done
exit $status
