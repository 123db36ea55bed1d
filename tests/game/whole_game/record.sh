#!/usr/bin/env bash
# Records a whole-game run by hand: plays the sample game in a real window on the settings the
# whole-game test starts from (the build's sample settings with the movies off), on the fake
# clock with seed 1, and writes every key, mouse and wheel event to the replay file with the
# frame it came at (QRV_RECORD, host/replay.h). Close the window (or press Ctrl+C here) to end:
# the close line ends the file. Replayed by the whole-game test, the file plays the same game.
# Options:
#   --save <file>    starts with this save file in the save folder (a warm start: run 4 starts
#                    from run 3's save in the save list's second row,
#                    tests/golden/whole_game/run3.011.sav)
#   --set Name=value a setting on top of the test's (settings-writer), e.g. EnableDirect3D=0;
#                    may be given more than once
# The save folder and settings of the run are kept in a temporary folder, printed at the end.
# The recording is then replayed headless and must give the same frames up to its close.
# Usage: record.sh [--save <file>] [--set Name=value]... <build folder> <replay file to write>
set -euo pipefail

saves=()
settings=()
while [[ $# -gt 2 ]]; do
  case $1 in
    --save) saves+=("$2"); shift 2 ;;
    --set) settings+=("$2"); shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
if [[ $# -ne 2 ]]; then
  sed -n '2,/^# Usage/s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
replay=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/qrv-record-XXXXXX")
cp -r "$build/sample-config" "$work/config"
"$build/tools/settings-writer" "$work/config" EnableMovie=0 "${settings[@]}"

seed_saves() {
  mkdir -p "$1"
  for save in "${saves[@]}"; do
    cp "$save" "$1/$(basename "$save" | sed 's/^run[0-9]*\.//')"
  done
}
seed_saves "$work/SaveData"

status=0
env -u QRV_REPLAY XDG_CONFIG_HOME="$work/config" QRV_RECORD="$replay" \
  QRV_FRAME_SUMS="$work/sums" QRV_TRANSCRIPT="$work/transcript" \
  "$build/qrvwin" "-l$build/Lib" "-s$work/SaveData" || status=$?
echo "recorded $(grep -vc '^#' "$replay") events in $(wc -l <"$work/sums") frames to $replay"
echo "saves, settings, frame sums and transcript of the run: $work"
((status == 0)) || exit "$status"

# The recording replayed headless, as the whole-game test plays it: the same frames up to the
# close.
close=$(awk '$2 == "close" {print $1; exit}' "$replay")
if [[ -z "$close" ]]; then
  echo "the recording has no close line: close the window to end a recording"
  exit 1
fi
seed_saves "$work/SaveData-replayed"
env -u QRV_RECORD SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config" \
  QRV_REPLAY="$replay" QRV_FRAME_SUMS="$work/replayed.sums" \
  "$build/qrvwin" "-l$build/Lib" "-s$work/SaveData-replayed" || exit 1
if cmp -s <(head -n "$close" "$work/sums") <(head -n "$close" "$work/replayed.sums"); then
  echo "replayed headless: the same $close frames"
else
  echo "replayed headless, the frames differ from the recording's: record again"
  exit 1
fi
