#!/usr/bin/env python3
"""The screen-mode switch from the title's options through the real program: the sample starts
in a window, the recording opens the title's options and chooses full screen. The first pass
must end with 4, a second pass start at the title without the logo (start mode 1) on the
full-screen screen library, and the settings store say full screen when the program has ended.

Usage: title_options_test.py <build folder>
"""
import os
import re
import sys

import headless_run

HERE = os.path.dirname(os.path.abspath(__file__))


def passes(transcript):
    """(start mode, end code, screen library bound for it) of every pass, in order."""
    found = []
    library = None
    start = None
    for line in transcript.splitlines():
        bound = re.match(r"^bind (Oculo\w+): bound$", line)
        if bound:
            library = bound.group(1)
        elif line.startswith("thread start "):
            start = int(line.split()[2])
        elif line.startswith("thread end ") and start is not None:
            found.append((start, int(line.split()[2]), library))
            start = None
    return found


def main():
    build = sys.argv[1]
    failures = []
    with headless_run.scratch_folder("qrv-title-options-") as work:
        config = os.path.join(work, "config")
        headless_run.make_config(build, work, "config", "ScreenMode=0")
        transcript_path = os.path.join(work, "transcript")
        result = headless_run.run_qrvwin(build, config, os.path.join(work, "SaveData"),
                                         os.path.join(HERE, "title_options.replay"),
                                         os.path.join(work, "sums"), transcript_path)
        if result.returncode != 0:
            sys.stderr.write(result.stderr.decode(errors="replace"))
            failures.append(f"qrvwin exited with {result.returncode}")
        with open(transcript_path) as f:
            transcript = f.read()
        found = passes(transcript)
        print("passes (start mode, end code, screen library):", found)
        # Window first (OculoPA), then the title again in full screen (OculoXA), closed by the
        # recording.
        if found != [(0, 4, "OculoPA"), (1, 1, "OculoXA")]:
            failures.append("the passes are not a window pass ending with 4 and a full-screen "
                            "pass at the title without the logo")
        saves = os.path.join(work, "SaveData")
        if os.path.isdir(saves) and os.listdir(saves):
            failures.append(f"the switch at the title wrote save files: {os.listdir(saves)}")
        with open(os.path.join(config, "vantor", "QRV_WIN.reg")) as f:
            settings = f.read()
        if '"ScreenMode"=dword:00000001' not in settings.splitlines():
            failures.append("the settings store does not say full screen at exit:\n" + settings)
    return headless_run.report(failures)


if __name__ == "__main__":
    sys.exit(main())
