#!/usr/bin/env python3
"""The whole-game test: plays the sample game headless from recorded input and compares the
frame sums, the transcript and the automatic save with golden files.

Run 1 starts cold (title, New game, the town, the villager, the chest, the door, the cave);
it is played again in full screen with FrameRate 3 and 0 (same transcript and save, own sums);
it is played with EnableDirect3D 0 (same transcript and save, own sums); run 2 continues from
the automatic save. Run 1 is played twice: the frame sums must agree.
Run 3 (a cold start, New game, the adventure) and run 4 (a warm start: the title's Load row on
run 3's save in the second row of the save list, slot 9, which the test puts in run 4's save
folder) are played when their replay files exist, each with EnableDirect3D on and off:
the same transcript and save files under both, frame sums of their own; their save folders are
compared with golden files byte for byte. Run 3 is played twice (once in a sanitizer build): sums,
transcript and saves must agree. Each run prints its wall time.
QRV_UPDATE_GOLDEN=1 rewrites the golden files instead of comparing; look at the frames
(QRV_WHOLE_GAME_FRAMES names a folder for them) before committing them.

Usage: whole_game_test.py <build folder> <golden folder>
"""
import os
import re
import shutil
import subprocess
import sys
import time

import headless_run

HERE = os.path.dirname(os.path.abspath(__file__))

# Off: the script commands exist, so run 1 walks, talks, opens the chest and goes through the
# door, and the automatic save of slot 0 and run 2's resume on the cave are checked.
WAITS_FOR_SCRIPT_COMMANDS = False


def close_frame(replay):
    """The frame of the replay's close event: sums after it depend on how fast the window
    thread carries the close out, so only the frames up to it are compared."""
    with open(replay) as f:
        for line in f:
            words = line.split("#")[0].split()
            if len(words) == 2 and words[1] == "close":
                return int(words[0], 0)
    raise SystemExit(f"{replay}: no close event")


# The recorded adventure: run 3 from a cold start, run 4 from run 3's save of this file. The
# camp menu's save list starts at slot 8 (slots 0 and 1 are the automatic save and the one
# Continue loads; a file is named slot / 8, two digits, then slot % 8): its second row is slot 9.
RUN3 = os.path.join(HERE, "run3.replay")
RUN4 = os.path.join(HERE, "run4.replay")
RUN4_SEED_SAVE = "011.sav"


def play(build, work, name, replay, dump=None, config="config", saves="SaveData"):
    started = time.monotonic()
    sums = os.path.join(work, name + ".sums")
    transcript = os.path.join(work, name + ".transcript")
    for path in (sums, transcript):
        if os.path.exists(path):
            os.remove(path)
    dump_folder = None
    if dump:
        dump_folder = os.path.join(dump, name)
        os.makedirs(dump_folder, exist_ok=True)
    result = headless_run.run_qrvwin(build, os.path.join(work, config), os.path.join(work, saves),
                                     replay, sums, transcript, dump_folder)
    print(f"{name}: {time.monotonic() - started:.1f} s wall time", flush=True)
    if result.returncode != 0:
        sys.stderr.write(result.stderr.decode(errors="replace"))
        raise SystemExit(f"{name}: qrvwin exited with {result.returncode}")
    with open(sums) as f:
        lines = f.read().splitlines()
    last = close_frame(replay)
    if len(lines) < last:
        raise SystemExit(f"{name}: {len(lines)} frames, the replay closes at {last}")
    with open(transcript) as f:
        text = f.read()
    return "\n".join(lines[:last]) + "\n", text


def comparable_transcript(text):
    """The transcript with what a screen mode changes by design taken out: the name of the
    screen library bound, and the place of the first frame's line (the full-screen set-up shows
    its cleared page before the devices are created)."""
    lines = [line.replace("OculoX", "OculoP") for line in text.splitlines()]
    return "\n".join(line for line in lines if line != "frame") + "\n"


def frames_differing(a, b):
    return sum(1 for x, y in zip(a.splitlines(), b.splitlines()) if x != y)


def read_saves(folder):
    """The save files a run left, by name."""
    if not os.path.isdir(folder):
        return {}
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = f.read()
    return found


def play_adventure(build, work, name, replay, dump, seed=None, config="config"):
    """Plays a run of the adventure on a save folder of its own, holding `seed` (a save file's
    name and bytes) when given; returns the sums, the transcript and the save files."""
    saves = "SaveData-" + name
    shutil.rmtree(os.path.join(work, saves), ignore_errors=True)
    # The run writes its settings back (run 3 turns the music down in the options): each run
    # starts from its own copy, so a run played again starts from the same settings.
    own = "config-run-" + name
    shutil.rmtree(os.path.join(work, own), ignore_errors=True)
    shutil.copytree(os.path.join(work, config), os.path.join(work, own))
    os.makedirs(os.path.join(work, saves))
    if seed is not None:
        with open(os.path.join(work, saves, seed[0]), "wb") as f:
            f.write(seed[1])
    sums, transcript = play(build, work, name, replay, dump, own, saves)
    return sums, transcript, read_saves(os.path.join(work, saves))


def adventure_runs(build, work, dump, failures):
    """Runs 3 and 4, when recorded: their golden outputs by name."""
    outputs = {}
    if not os.path.exists(RUN3):
        print("run3.replay is not recorded yet: runs 3 and 4 are not played")
        if os.path.exists(RUN4):
            failures.append("run4.replay starts from run 3's save, and run3.replay is missing")
        return outputs
    headless_run.make_config(build, work, "config-direct3d-off", "EnableDirect3D=0")
    sums3, transcript3, saves3 = play_adventure(build, work, "run3", RUN3, dump)
    # Run 3 twice is the build's determinism check. In a sanitizer build the second play would
    # walk the paths the first one checked, at the cost of the longest play of the test run: it
    # is left to the dev build (which plays it twice; its determinism test plays it in the
    # release build).
    if headless_run.cache_option_on(build, "QRV_SANITIZE"):
        print("run3-again: not played in a sanitizer build (the dev build plays run 3 twice)")
    else:
        again = play_adventure(build, work, "run3-again", RUN3, None)
        if again != (sums3, transcript3, saves3):
            failures.append("run 3 played twice gave different frame sums, transcripts or saves")
    outputs.update({"run3.sums": sums3, "run3.transcript": transcript3})
    outputs.update({"run3." + file: data for file, data in saves3.items()})
    direct3d_off = play_adventure(build, work, "run3-direct3d-off", RUN3, dump,
                                  config="config-direct3d-off")
    check_same_game("run3-direct3d-off", direct3d_off, transcript3, saves3, sums3, failures)
    outputs["run3-direct3d-off.sums"] = direct3d_off[0]
    if not os.path.exists(RUN4):
        print("run4.replay is not recorded yet: run 4 is not played")
        return outputs
    if RUN4_SEED_SAVE not in saves3:
        failures.append(f"run 3 left no {RUN4_SEED_SAVE} for run 4 to load")
        return outputs
    seed = (RUN4_SEED_SAVE, saves3[RUN4_SEED_SAVE])
    sums4, transcript4, saves4 = play_adventure(build, work, "run4", RUN4, dump, seed)
    outputs.update({"run4.sums": sums4, "run4.transcript": transcript4})
    outputs.update({"run4." + file: data for file, data in saves4.items()})
    direct3d_off = play_adventure(build, work, "run4-direct3d-off", RUN4, dump, seed,
                                  config="config-direct3d-off")
    check_same_game("run4-direct3d-off", direct3d_off, transcript4, saves4, sums4, failures)
    outputs["run4-direct3d-off.sums"] = direct3d_off[0]
    return outputs


def check_same_game(name, played, transcript, saves, sums, failures):
    """A run under other settings plays the same game: the same transcript and save files;
    only the frames may differ."""
    if played[1] != transcript:
        failures.append(f"{name}: the transcript differs from the default run's")
    if played[2] != saves:
        failures.append(f"{name}: the save files differ from the default run's")
    print(f"{name}: {frames_differing(played[0], sums)} of {len(sums.splitlines())} "
          "frame sums differ from the default run's")


def save_header(work):
    path = os.path.join(work, "SaveData", "000.sav")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.readline().decode("latin-1").rstrip("\n")


def main():
    build, golden = sys.argv[1], sys.argv[2]
    update = os.environ.get("QRV_UPDATE_GOLDEN", "") not in ("", "0")
    dump = os.environ.get("QRV_WHOLE_GAME_FRAMES")
    failures = []
    with headless_run.scratch_folder("qrv-whole-game-") as work:
        headless_run.make_config(build, work, "config")
        run1 = os.path.join(HERE, "run1.replay")
        run2 = os.path.join(HERE, "run2.replay")
        sums1, transcript1 = play(build, work, "run1", run1, dump)
        header = save_header(work)
        saved = None
        if header is not None:
            with open(os.path.join(work, "SaveData", "000.sav"), "rb") as f:
                saved = f.read()
        # Run 1 again on a fresh save folder: the same frames.
        shutil.rmtree(os.path.join(work, "SaveData"), ignore_errors=True)
        again, transcript_again = play(build, work, "run1-again", run1)
        if again != sums1:
            failures.append("run 1 played twice gave different frame sums")
        if transcript_again != transcript1:
            failures.append("run 1 played twice gave different transcripts")
        sums2, transcript2 = play(build, work, "run2", run2, dump)

        # Run 1 in full screen, with the timer's pacing (FrameRate 3) and with frame sync
        # (FrameRate 0): the same transcript and save as the window; frame sums of their own.
        fullscreen = {}
        for rate in (3, 0):
            name = f"run1-fullscreen-rate{rate}"
            config = "config-" + name
            shutil.copytree(os.path.join(work, "config"), os.path.join(work, config))
            subprocess.run([os.path.join(build, "tools", "settings-writer"),
                            os.path.join(work, config), "ScreenMode=1", f"FrameRate={rate}"],
                           check=True)
            shutil.rmtree(os.path.join(work, "SaveData"), ignore_errors=True)
            sums, transcript = play(build, work, name, run1, dump, config)
            if comparable_transcript(transcript) != comparable_transcript(transcript1):
                failures.append(f"{name}: the transcript differs from the window's")
            path = os.path.join(work, "SaveData", "000.sav")
            if not os.path.exists(path):
                failures.append(f"{name}: no automatic save in slot 0")
            else:
                with open(path, "rb") as f:
                    if f.read() != saved:
                        failures.append(f"{name}: the automatic save differs from the window's")
            print(f"{name}: {frames_differing(sums, sums1)} of {len(sums1.splitlines())} "
                  "frame sums differ from the window's")
            fullscreen[name + ".sums"] = sums

        # Run 1 with EnableDirect3D 0 in the settings it starts with: triangle lists take the
        # software path; the same transcript and save as the default run, frame sums of its own.
        name = "run1-direct3d-off"
        config = "config-" + name
        shutil.copytree(os.path.join(work, "config"), os.path.join(work, config))
        subprocess.run([os.path.join(build, "tools", "settings-writer"),
                        os.path.join(work, config), "EnableDirect3D=0"], check=True)
        shutil.rmtree(os.path.join(work, "SaveData"), ignore_errors=True)
        direct3d_off, transcript = play(build, work, name, run1, dump, config)
        if transcript != transcript1:
            failures.append(f"{name}: the transcript differs from the default run's")
        path = os.path.join(work, "SaveData", "000.sav")
        if not os.path.exists(path):
            failures.append(f"{name}: no automatic save in slot 0")
        else:
            with open(path, "rb") as f:
                if f.read() != saved:
                    failures.append(f"{name}: the automatic save differs from the default run's")
        print(f"{name}: {frames_differing(direct3d_off, sums1)} of {len(sums1.splitlines())} "
              "frame sums differ from the default run's")

        outputs = {"run1.sums": sums1, "run1.transcript": transcript1,
                   "run2.sums": sums2, "run2.transcript": transcript2}
        outputs.update(fullscreen)
        outputs[name + ".sums"] = direct3d_off
        outputs.update(adventure_runs(build, work, dump, failures))
        if WAITS_FOR_SCRIPT_COMMANDS:
            print("waiting for the script commands: the automatic save of slot 0 and run 2's "
                  "resume on the cave are not checked yet")
        else:
            if header is None:
                failures.append("run 1 left no automatic save in slot 0")
            elif not re.match(r'^QRVC \d+ "Cave"$', header):
                failures.append(f"the automatic save is not the cave's: {header!r}")
            else:
                outputs["run1.sav-header"] = header + "\n"
        for name, text in outputs.items():
            path = os.path.join(golden, name)
            # Save files are compared as bytes.
            data = text if isinstance(text, bytes) else text.encode()
            if update:
                os.makedirs(golden, exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
                continue
            if not os.path.exists(path):
                failures.append(f"{name}: no golden file (run with QRV_UPDATE_GOLDEN=1)")
                continue
            with open(path, "rb") as f:
                if f.read() != data:
                    failures.append(f"{name} differs from {path}")
        # A run's golden save files are the ones it leaves: one it no longer writes is stale.
        for name in sorted(os.listdir(golden)) if os.path.isdir(golden) else []:
            if re.match(r"^run\d+\.\d{3}\.sav$", name) and name not in outputs:
                if update:
                    os.remove(os.path.join(golden, name))
                else:
                    failures.append(f"{name}: the run no longer leaves this save file "
                                    "(run with QRV_UPDATE_GOLDEN=1)")
        if update:
            print(f"golden files written to {golden}")
    return headless_run.report(failures)


if __name__ == "__main__":
    sys.exit(main())
