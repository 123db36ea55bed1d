#!/usr/bin/env bash
# Recording by hand, checked: under Xvfb the sample game runs in the real window with QRV_RECORD
# while xdotool plays it (the title's New game, a walk in the town, the mouse moved, clicked and
# its wheel turned, at whatever frames they happen to come); the program is then closed with
# SIGTERM. The file must hold every kind of event and a close line, and replayed headless (as
# the whole-game test plays its runs) it must give the recording's frame sums up to the close.
# Exits 77 (skipped) when a tool is missing.
# Usage: record_replay.sh <build folder> <work folder>
set -uo pipefail

build=$(cd "$1" && pwd)
work=$2

source "$(dirname "$0")/../../support/xvfb_common.sh"
xvfb_require xvfb-run xdotool xwininfo
if [[ -z "${QRV_IN_XVFB:-}" ]]; then
  rm -rf "$work"
  mkdir -p "$work"
  exec xvfb-run -a -s "-screen 0 1024x768x24" env QRV_IN_XVFB=1 bash "$0" "$@"
fi

cp -r "$build/sample-config" "$work/config"
"$build/tools/settings-writer" "$work/config" EnableMovie=0 || exit 1
recording=$work/recorded.replay

frames() { if [[ -e "$1" ]]; then wc -l <"$1"; else echo 0; fi; }
# Waits until the recording run has handed over $1 frames; false when it ended first.
wait_frames() {
  for _ in $(seq 1200); do
    (($(frames "$work/recorded.sums") >= $1)) && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

env -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER -u QRV_REPLAY XDG_CONFIG_HOME="$work/config" \
  SDL_AUDIODRIVER=dummy QRV_RECORD="$recording" QRV_FRAME_SUMS="$work/recorded.sums" \
  "$build/qrvwin" "-l$build/Lib" "-s$work/SaveData-recorded" 2>"$work/stderr" &
pid=$!
status=0
if ! wait_frames 120; then
  echo "the recording run did not come to its title"
  status=1
else
  id=$(xwininfo -root -tree | awk '/ 640x480\+/ {print $1; exit}')
  xdotool windowfocus --sync "$id"
  # The title: down twice to New game, then Return.
  xdotool key --delay 150 Down Down Return
  start=$(frames "$work/recorded.sums")
  wait_frames $((start + 300))
  # Up the town's path, the mouse over the window, a click of each main button and the wheel.
  xdotool keydown Up
  sleep 0.6
  xdotool keyup Up
  xdotool mousemove --window "$id" 320 200 mousemove_relative 15 -10
  xdotool click 1 click 3 click 4 click 5
  start=$(frames "$work/recorded.sums")
  wait_frames $((start + 60))
fi
kill -TERM "$pid" 2>/dev/null
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -KILL "$pid" 2>/dev/null
wait "$pid"
((status == 0)) || { cat "$work/stderr"; exit 1; }

for kind in "key 0xD0 down" "key 0x1C up" "key 0xC8 down" "pointer" "button 0 down" \
  "button 1 up" "wheel 120" "wheel -120" "close"; do
  grep -q "^[0-9]* $kind" "$recording" || { echo "no '$kind' line in the recording"; status=1; }
done
((status == 0)) || { cat "$recording"; exit 1; }

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config" \
  QRV_REPLAY="$recording" QRV_FRAME_SUMS="$work/replayed.sums" \
  "$build/qrvwin" "-l$build/Lib" "-s$work/SaveData-replayed" 2>>"$work/stderr" ||
  { cat "$work/stderr"; exit 1; }
close=$(awk '$2 == "close" {print $1; exit}' "$recording")
head -n "$close" "$work/recorded.sums" >"$work/recorded-to-close.sums"
head -n "$close" "$work/replayed.sums" >"$work/replayed-to-close.sums"
if (($(frames "$work/replayed-to-close.sums") < close)) ||
  ! cmp -s "$work/recorded-to-close.sums" "$work/replayed-to-close.sums"; then
  echo "the replay's frame sums differ from the recording's up to the close at frame $close"
  diff "$work/recorded-to-close.sums" "$work/replayed-to-close.sums" | head -5
  exit 1
fi
echo "$(grep -vc '^#' "$recording") recorded events over $close frames replay to the same sums"
