#!/usr/bin/env python3
"""Quick taps on the title: keys pressed and released within one frame, several per frame,
each move the title's cursor once. The game runs headless on the sample from recorded input.

Down three times, up twice, down three times lands on Quit (the fifth row) only when every tap
counts exactly once; Enter then ends the program before the recording closes the window. The
same presses held over several frames each must end the same way.

Usage: quick_taps_test.py <build folder>
"""
import os
import sys

import headless_run

DOWN, UP, ENTER = 0xD0, 0xC8, 0x1C
CLOSE_FRAME = 600

# (frame, key, taps): every tap of a group comes and goes within that frame.
QUICK = [(60, DOWN, 3), (70, UP, 2), (80, DOWN, 3), (90, ENTER, 1)]


def quick_replay():
    lines = []
    for frame, key, taps in QUICK:
        for _ in range(taps):
            lines += [f"{frame} key {key:#x} down", f"{frame} key {key:#x} up"]
    return lines


def slow_replay():
    """The same presses one at a time, each held two frames."""
    lines = []
    frame = 60
    for _, key, taps in QUICK:
        for _ in range(taps):
            lines += [f"{frame} key {key:#x} down", f"{frame + 2} key {key:#x} up"]
            frame += 6
    return lines


def play(build, work, name, events):
    replay = os.path.join(work, name + ".replay")
    with open(replay, "w") as f:
        f.write("\n".join(events + [f"{CLOSE_FRAME} close"]) + "\n")
    sums = os.path.join(work, name + ".sums")
    result = headless_run.run_qrvwin(build, os.path.join(work, "config"),
                                     os.path.join(work, "SaveData-" + name), replay, sums)
    frames = 0
    if os.path.exists(sums):
        with open(sums) as f:
            frames = len(f.read().splitlines())
    return result, frames


def main():
    build = sys.argv[1]
    failures = []
    with headless_run.scratch_folder("qrv-quick-taps-") as work:
        headless_run.make_config(build, work, "config")
        for name, events in (("slow", slow_replay()), ("quick", quick_replay())):
            result, frames = play(build, work, name, events)
            print(f"{name}: exit {result.returncode} after {frames} frames")
            if result.returncode != 0:
                sys.stderr.write(result.stderr.decode(errors="replace"))
                failures.append(f"{name}: qrvwin exited with {result.returncode}")
            elif frames == 0 or frames >= CLOSE_FRAME:
                failures.append(f"{name}: the title's Quit was not chosen ({frames} frames, the "
                                f"recording closes the window at frame {CLOSE_FRAME})")
    return headless_run.report(failures)


if __name__ == "__main__":
    sys.exit(main())
