#!/usr/bin/env python3
"""The whole game does not depend on the optimiser: configures and builds a second build of the
same sources at -O0 (the program and its plug-in libraries only; no tests, no tools: it copies
the sample data of the build under test, and both runs take their settings from that build's
writer), plays the adventure's run 3 (run 1 while run 3 is not recorded) in it
and in the build under test (-O2), and compares the frame sums, the transcripts and the save
files byte for byte. The second build folder is kept, so a later run only builds what changed.

Runs only when asked (QRV_DETERMINISM=1, as the test preset "determinism" sets it); otherwise it
reports itself skipped (77). The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs, by default one
per core the test may run on (not every core of the machine: under taskset or a container's CPU
set, more jobs would only wait for each other).

Usage: determinism_test.py <build folder> <source folder> <second build folder>
"""
import concurrent.futures
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headless_run  # noqa: E402
import whole_game_test as whole_game  # noqa: E402

# The flags of the second build: the dev build's (RelWithDebInfo) but without optimisation.
O0_SETTINGS = [
    "-G", "Ninja",
    "-DCMAKE_C_COMPILER=gcc", "-DCMAKE_CXX_COMPILER=g++",
    "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O0 -g -DNDEBUG",
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g -DNDEBUG",
    "-DQRV_TESTS=OFF", "-DQRV_WERROR=ON",
    # Integer-only SIMD kernels at -O2: at -O0 they took three quarters of the run's time, and
    # without floating point the optimiser cannot change their results.
    "-DQRV_OPTIMISE_PIXEL_KERNELS=ON",
]
TARGETS = ["qrvwin"]


def build_o0(build, source, folder):
    started = time.monotonic()
    env = dict(os.environ)
    env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", str(len(os.sched_getaffinity(0)) or 1))
    sample_from = f"-DQRV_SAMPLE_FROM={os.path.abspath(build)}"
    if not headless_run.cache_has(folder, sample_from[2:].replace("=", ":PATH=", 1)):
        # Line tables only when the build under test has them (as under CI).
        lines_only = headless_run.cache_option_on(build, "QRV_DEBUG_LINES_ONLY")
        settings = O0_SETTINGS + [f"-DQRV_DEBUG_LINES_ONLY={'ON' if lines_only else 'OFF'}",
                                  sample_from]
        subprocess.run(["cmake", "-S", source, "-B", folder, *settings], check=True, env=env,
                       stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", folder, "--target", *TARGETS], check=True, env=env,
                   stdout=subprocess.DEVNULL)
    print(f"-O0 build: {time.monotonic() - started:.1f} s wall time", flush=True)


def main():
    build, source, second = sys.argv[1], sys.argv[2], sys.argv[3]
    if os.environ.get("QRV_DETERMINISM", "") in ("", "0"):
        print("skipped: runs when asked (QRV_DETERMINISM=1, ctest --preset determinism)")
        return 77
    build_o0(build, source, second)
    replay = whole_game.RUN3
    if not os.path.exists(replay):
        print("run3.replay is not recorded yet: run 1 is compared")
        replay = os.path.join(whole_game.HERE, "run1.replay")
    failures = []
    with headless_run.scratch_folder("qrv-determinism-") as work:
        builds = (("O2", build), ("O0", second))
        # The same settings for both, written by the build under test's tools.
        for name, _ in builds:
            headless_run.make_config(build, work, "config-" + name)
        # Both at once: the -O0 run is the long one.
        with concurrent.futures.ThreadPoolExecutor(len(builds)) as pool:
            played = {name: pool.submit(whole_game.play_adventure, folder, work, name, replay,
                                        None, config="config-" + name)
                      for name, folder in builds}
        o2, o0 = played["O2"].result(), played["O0"].result()
        if o0[0] != o2[0]:
            failures.append(f"{whole_game.frames_differing(o0[0], o2[0])} of "
                            f"{len(o2[0].splitlines())} frame sums differ")
        if o0[1] != o2[1]:
            failures.append("the transcripts differ")
        if o0[2] != o2[2]:
            failures.append(f"the save files differ (-O2: {sorted(o2[2])}, -O0: {sorted(o0[2])})")
        print(f"{os.path.basename(replay)}: {len(o2[0].splitlines())} frames, "
              f"{len(o2[2])} save files compared")
    return headless_run.report(failures)


if __name__ == "__main__":
    sys.exit(main())
