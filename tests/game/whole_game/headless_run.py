"""What the whole-game scripts share: a scratch folder and the report of the failures, the
sample's settings, and the program run headless on the sample from a recording."""
import contextlib
import os
import shutil
import subprocess
import tempfile


@contextlib.contextmanager
def scratch_folder(prefix):
    """A fresh folder for the runs of a script, removed when the block ends, however it ends."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        yield work
    finally:
        shutil.rmtree(work, ignore_errors=True)


def report(failures):
    """Prints the failures; returns the script's exit code (1 when there are any)."""
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


def cache_has(build, line):
    """Whether the build folder's cache holds `line` (NAME:TYPE=value)."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            return any(entry.strip() == line for entry in f)
    except OSError:
        return False


def cache_option_on(build, name):
    """Whether the build folder was configured with the boolean option `name` on."""
    return cache_has(build, f"{name}:BOOL=ON")


def make_config(build, work, config, *settings):
    """A settings folder `config` in `work`: the sample's settings with the movies off (they
    play in real time; a whole-game run keeps to recorded frames) and `settings` on top."""
    path = os.path.join(work, config)
    shutil.copytree(os.path.join(build, "sample-config"), path)
    subprocess.run([os.path.join(build, "tools", "settings-writer"), path, "EnableMovie=0",
                    *settings], check=True)


def run_qrvwin(build, config, saves, replay, sums, transcript=None, dump=None):
    """Runs the program of `build` on its sample with dummy video and audio: the settings
    folder `config`, the save folder `saves`, the input of `replay`, the frame sums written to
    `sums`, the transcript to `transcript` and the frames into `dump` when given. The caller's
    own QRV_, SDL_ and XDG_CONFIG_HOME settings are left out. Returns the finished process, its
    standard error captured."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("QRV_", "XDG_CONFIG_HOME", "SDL_"))}
    env.update({
        "XDG_CONFIG_HOME": config,
        "SDL_VIDEODRIVER": "dummy",
        "SDL_AUDIODRIVER": "dummy",
        "QRV_REPLAY": replay,
        "QRV_FRAME_SUMS": sums,
    })
    if transcript is not None:
        env["QRV_TRANSCRIPT"] = transcript
    if dump is not None:
        env["QRV_FRAME_DUMP_DIR"] = dump
    args = [os.path.join(build, "qrvwin"), "-l" + os.path.join(build, "Lib"), "-s" + saves]
    return subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          timeout=replay_timeout(replay))


def replay_timeout(replay):
    """Seconds a run of `replay` may take before it counts as hung: a minute, and 50 ms a frame
    up to its last event (ten times what a sanitizer build takes on a busy machine)."""
    last = 0
    with open(replay) as f:
        for line in f:
            words = line.split("#")[0].split()
            if words:
                last = max(last, int(words[0], 0))
    return 60 + last * 0.05
