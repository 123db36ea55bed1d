#!/usr/bin/env python3
"""The whole game does not depend on the compiler or the optimiser: plays the adventure's run 3
in the release build (GCC at -O3 with the packager's flags, the preset "release", configured
and built here when it is not yet, in the source folder's build-release; scripts/test has built
it before) and compares the frame sums, the transcript and the save files byte for byte with
the golden files the build under test (clang at -O2) is checked against by the whole-game
test. The sanitizer build (clang at -O1) plays the same run against the same files, so three
optimisation levels of two compilers must give the same game.

Runs only when asked (QRV_DETERMINISM=1, as the test preset "determinism" sets it); otherwise it
reports itself skipped (77). The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs, by default one
per core the test may run on (not every core of the machine: under taskset or a container's CPU
set, more jobs would only wait for each other).

Usage: determinism_test.py <build folder> <source folder>
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless_run  # noqa: E402
import whole_game_test as whole_game  # noqa: E402

PRESET = "release"


def build_release(source):
    """Configures the release build when it has no cache yet, then builds its game; returns its
    folder."""
    started = time.monotonic()
    folder = os.path.join(source, "build-" + PRESET)
    env = dict(os.environ)
    env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", str(len(os.sched_getaffinity(0)) or 1))
    if not os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        subprocess.run(["cmake", "--preset", PRESET], cwd=source, check=True, env=env,
                       stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", PRESET], cwd=source, check=True, env=env,
                   stdout=subprocess.DEVNULL)
    print(f"release build: {time.monotonic() - started:.1f} s wall time", flush=True)
    return folder


def golden_run3(golden):
    """Run 3's golden sums, transcript and save files (by the name the run writes)."""
    def read(name):
        with open(os.path.join(golden, name), "rb") as f:
            return f.read()
    saves = {name[len("run3."):]: read(name) for name in sorted(os.listdir(golden))
             if name.startswith("run3.") and name.endswith(".sav")}
    return read("run3.sums").decode(), read("run3.transcript").decode(), saves


def main():
    build, source = sys.argv[1], sys.argv[2]
    if os.environ.get("QRV_DETERMINISM", "") in ("", "0"):
        print("skipped: runs when asked (QRV_DETERMINISM=1, ctest --preset determinism)")
        return 77
    release = build_release(source)
    sums, transcript, saves = golden_run3(os.path.join(source, "tests", "golden", "whole_game"))
    failures = []
    with headless_run.scratch_folder("qrv-determinism-") as work:
        # The settings the whole-game test plays run 3 with, written by the build under test.
        headless_run.make_config(build, work, "config")
        played = whole_game.play_adventure(release, work, "run3-release", whole_game.RUN3, None)
        if played[0] != sums:
            failures.append(f"{whole_game.frames_differing(played[0], sums)} of "
                            f"{len(sums.splitlines())} frame sums differ from run3.sums")
        if played[1] != transcript:
            failures.append("the transcript differs from run3.transcript")
        if played[2] != saves:
            failures.append(f"the save files differ from the golden run3.*.sav (release: "
                            f"{sorted(played[2])}, golden: {sorted(saves)})")
        print(f"run3.replay: {len(sums.splitlines())} frames, {len(saves)} save files compared")
    return headless_run.report(failures)


if __name__ == "__main__":
    sys.exit(main())
