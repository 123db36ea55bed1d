#!/usr/bin/env bash
# Screenshot test of the title screen in the real window: under Xvfb the sample game starts on
# recorded input (none by default), so it comes to its title at once and stays there, or does
# what the recording asks; the window is captured once the given number of frames (120 by
# default) was shown and compared with the golden image. QRV_UPDATE_GOLDEN=1 rewrites the golden
# image. A rectangle (ImageMagick geometry, WxH+X+Y) is left out of the comparison when given:
# a part that changes from frame to frame, such as the pulsing cursor mark of a focused list.
# Exits 77 (skipped) when a tool is missing.
# Usage: title_screenshot.sh <build folder> <golden ppm> <work folder> [replay] [frames] [mask]
set -uo pipefail

build=$1
golden=$2
work=$3
replay=${4:-}
frames=${5:-120}
mask=${6:-}

source "$(dirname "$0")/../../support/xvfb_common.sh"
xvfb_require xvfb-run xwd xwininfo convert python3
if [[ -z "${QRV_IN_XVFB:-}" ]]; then
  rm -rf "$work"
  mkdir -p "$work"
  exec xvfb-run -a -s "-screen 0 1024x768x24" env QRV_IN_XVFB=1 bash "$0" "$@"
fi

# The mask's rectangle painted black, as a binary PPM without comments.
blank() {
  local size=${mask%%+*} offset=${mask#*+}
  local x=${offset%%+*} y=${offset#*+}
  local w=${size%x*} h=${size#*x}
  convert "$1" -fill black -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" -strip "ppm:$2"
}

cp -r "$build/sample-config" "$work/config"
"$build/tools/settings-writer" "$work/config" EnableMovie=0 || exit 1
if [[ -z "$replay" ]]; then
  replay=$work/empty.replay
  : >"$replay"
fi
env -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER XDG_CONFIG_HOME="$work/config" \
  SDL_AUDIODRIVER=dummy QRV_REPLAY="$replay" QRV_FRAME_SUMS="$work/sums" \
  "$build/qrvwin" "-l$build/Lib" "-s$work/SaveData" 2>"$work/stderr" &
pid=$!
# The title list is open and drawn well before the 120th frame (a sanitizer build on a busy
# machine may take a minute to get there).
for _ in $(seq 1200); do
  [[ -e "$work/sums" ]] && (($(wc -l <"$work/sums") >= frames)) && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
status=0
sleep 0.5
id=$(xwininfo -root -tree | awk '/ 640x480\+/ {print $1; exit}')
if [[ -z "$id" ]]; then
  echo "no 640x480 window"
  status=1
elif ! xwd -id "$id" -silent | convert xwd:- "ppm:$work/title.ppm"; then
  echo "no screenshot"
  status=1
fi
# The program ends on the first signal; one that does not react within 30 s gets the second,
# which ends it at once, so a slow exit is reported rather than hanging the test.
kill -TERM "$pid" 2>/dev/null
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "qrvwin had not ended 30 s after SIGTERM; sending the second signal"
  kill -TERM "$pid" 2>/dev/null
  sleep 5
  kill -KILL "$pid" 2>/dev/null
fi
wait "$pid"
((status == 0)) || { cat "$work/stderr"; exit 1; }

if [[ -n "${QRV_UPDATE_GOLDEN:-}" && "${QRV_UPDATE_GOLDEN}" != 0 ]]; then
  mkdir -p "$(dirname "$golden")"
  cp "$work/title.ppm" "$golden"
  echo "golden image written: $golden"
  exit 0
fi
shot=$work/title.ppm
compared=$golden
if [[ -n "$mask" ]]; then
  shot=$work/title-masked.ppm
  compared=$work/golden-masked.ppm
  blank "$work/title.ppm" "$shot" && blank "$golden" "$compared" || exit 1
fi
if ! cmp -s "$shot" "$compared"; then
  echo "the screenshot differs from $golden (screenshot: $work/title.ppm)"
  exit 1
fi
echo "the screenshot matches $golden"
