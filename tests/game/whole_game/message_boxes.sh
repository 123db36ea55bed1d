#!/usr/bin/env bash
# The game's message boxes on an X server: the real program under Xvfb shows them as windows
# of the helper qrvmsgbox, keys pressed on them give the answers, and nothing is answered
# for the player. Cases:
# - a data archive missing: the error box (screenshot missing-archive.png in the work folder),
#   Return closes it, the program exits with 1;
# - the settings store unreadable: the Yes/No question; Return (Yes) goes on to the next step,
#   which then finds the archive missing and shows its box; Alt+N and Escape (No) end the start
#   at once.
# Exits 77 (skipped) when a tool is missing.
# Usage: message_boxes.sh <build folder> <work folder>
set -uo pipefail

build=$1
work=$2

source "$(dirname "$0")/../../support/xvfb_common.sh"
xvfb_require xvfb-run xdotool import convert
if [[ -z "${QRV_IN_XVFB:-}" ]]; then
  rm -rf "$work"
  mkdir -p "$work"
  exec xvfb-run -a -s "-screen 0 1024x768x24" env QRV_IN_XVFB=1 bash "$0" "$@"
fi

export GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory LC_ALL=C.UTF-8
caption="TessarineIV for Windows"
# Polls run up to a minute each: a sanitizer build on a busy machine starts slowly.
polls=600
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The shown box of the helper, with the game's caption; empty when none came in time.
wait_box() {
  local id
  for _ in $(seq "$polls"); do
    id=$(xdotool search --onlyvisible --classname '^qrvmsgbox$' 2>/dev/null | head -1)
    if [[ -n "$id" ]]; then
      [[ "$(xdotool getwindowname "$id")" == "$caption" ]] && echo "$id"
      return
    fi
    kill -0 "$pid" 2>/dev/null || return
    sleep 0.1
  done
}

# Presses keys on box $1 (an X server without a window manager gives it no focus by itself),
# then waits until the box is gone, so that a next box (whose window id may be the same) is
# told from it.
press() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id" && xdotool key "$@"
  for _ in $(seq "$polls"); do
    xdotool search --onlyvisible --classname '^qrvmsgbox$' 2>/dev/null | grep -qx "$id" || return
    sleep 0.1
  done
}

# The program's exit status; a program still running after the polls is killed (status 124).
wait_exit() {
  for _ in $(seq "$polls"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 124
  fi
  wait "$pid"
}

# Starts the game on the sample data without MAP.dat, with the settings of folder $1.
start() {
  env -u SDL_VIDEODRIVER XDG_CONFIG_HOME="$1" SDL_AUDIODRIVER=dummy \
    "$build/qrvwin" "-l$work/Lib" "-s$work/SaveData" 2>"$work/stderr" &
  pid=$!
}

expect_stderr() {
  grep -qF -- "$1" "$work/stderr" || fail "$2: stderr lacks \"$1\": $(cat "$work/stderr")"
}

expect_no_stderr() {
  ! grep -qF -- "$1" "$work/stderr" || fail "$2: stderr has \"$1\": $(cat "$work/stderr")"
}

cp -r "$build/Lib" "$work/Lib"
rm "$work/Lib/MAP.dat"
cp -r "$build/sample-config" "$work/config"
# A folder where the settings file belongs: the store cannot be read.
mkdir -p "$work/unreadable-config/vantor/QRV_WIN.reg"
archive_line="qrvwin: cannot load the data archives from $work/Lib: MAP.dat"

# A missing archive: the error box shows the game's message; Return closes it.
start "$work/config"
box=$(wait_box)
if [[ -z "$box" ]]; then
  fail "missing archive: no message box"
else
  import -window root "$work/missing-archive.png"
  import -window "$box" "$work/missing-archive-box.png"
  # The box holds text: dark glyphs on a light dialog.
  range=$(convert "$work/missing-archive-box.png" -colorspace Gray -format \
    "%[fx:minima<0.3 && maxima>0.8]" info:)
  [[ "$range" == 1 ]] || fail "missing archive: the box shows no text"
  press "$box" Return
fi
wait_exit
status=$?
((status == 1)) || fail "missing archive: exit status $status, not 1"
expect_stderr "$archive_line" "missing archive"
expect_no_stderr "answered" "missing archive"

# The unreadable settings question, answered by keys.
cases=(
  "Return|yes"
  "alt+n|no"
  "Escape|no"
)
for entry in "${cases[@]}"; do
  keys=${entry%%|*}
  answer=${entry##*|}
  name="settings question, $keys"
  start "$work/unreadable-config"
  box=$(wait_box)
  if [[ -z "$box" ]]; then
    fail "$name: no question"
  else
    press "$box" "$keys"
    if [[ "$answer" == yes ]]; then
      # The start goes on to the archives, whose failure shows the next box.
      next=$(wait_box)
      if [[ -z "$next" ]]; then
        fail "$name: no box after Yes"
      else
        press "$next" Return
      fi
    fi
  fi
  wait_exit
  status=$?
  ((status == 1)) || fail "$name: exit status $status, not 1"
  if [[ "$answer" == yes ]]; then
    expect_stderr "; going on with the defaults" "$name"
    expect_stderr "$archive_line" "$name"
  else
    expect_stderr "; the player chose not to go on" "$name"
    expect_no_stderr "$archive_line" "$name"
  fi
  expect_no_stderr "answered" "$name"
done

((failures == 0)) || exit 1
echo "every box was shown and answered by its keys"
