"""Clips made with ffmpeg once per test run, and lumetra's own results to compare with."""

import json
import os
import shutil
import subprocess

import pytest

PHOTO = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png"

# Three scenes with hard cuts and a flash; a face that pans into view, then a cut; a long
# pan over the face for runs that take a while.
RECIPES = {
    "cuts.mp4": "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 "
                "-f lavfi -i smptebars=size=320x240:rate=25:duration=2 "
                "-f lavfi -i mandelbrot=size=320x240:rate=25,trim=duration=2 "
                "-filter_complex [0:v][1:v][2:v]concat=n=3:v=1:a=0,"
                "eq=brightness=0.6:enable=eq(n\\,75),format=yuv420p "
                "-c:v libx264 -preset veryfast -g 30",
    "face.mp4": f"-loop 1 -framerate 25 -t 2 -i {PHOTO} "
                "-f lavfi -i testsrc2=size=640x480:rate=25:duration=1 "
                "-filter_complex [0:v]scale=1024:1024,crop=640:480:x=t*60:y=60,setsar=1,"
                "format=yuv420p[a];[1:v]setsar=1,format=yuv420p[b];[a][b]concat=n=2:v=1:a=0 "
                "-c:v libx264 -preset veryfast -g 25",
    "pan.mp4": f"-loop 1 -framerate 25 -t 8 -i {PHOTO} "
               "-filter_complex [0:v]scale=1024:1024,crop=640:480:x=t*40:y=60+t*10,setsar=1,"
               "format=yuv420p -c:v libx264 -preset ultrafast -g 50",
}


def ffmpeg(arguments):
    subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"] + arguments,
                   check=True)


class Clips:
    """name -> path of each clip, made when first asked for; long.mp4 is pan.mp4 played
    ten times over (80 s)."""

    def __init__(self, folder):
        self.folder = folder
        self.made = {}

    def __getitem__(self, name):
        if name not in self.made:
            path = str(self.folder / name)
            if name == "long.mp4":
                ffmpeg(["-stream_loop", "9", "-i", self["pan.mp4"], "-c", "copy", path])
            else:
                ffmpeg(RECIPES[name].split() + [path])
            self.made[name] = path
        return self.made[name]


@pytest.fixture(scope="session")
def clips(tmp_path_factory):
    return Clips(tmp_path_factory.mktemp("clips"))


@pytest.fixture(scope="session")
def lumetra():
    """Runs lumetra with these arguments; the completed process."""
    command = os.environ.get("LUMETRA") or shutil.which("lumetra")
    if command is None:
        pytest.skip("LUMETRA names no lumetra command")

    def run(*arguments):
        return subprocess.run([command, *arguments, "--quiet"], capture_output=True, text=True)

    return run


@pytest.fixture
def lumetra_json(lumetra, tmp_path):
    """lumetra's JSON of an input, with these options, as text."""

    def run(path, *options):
        out = tmp_path / "lumetra.json"
        done = lumetra("analyze", path, "--json", str(out), *options)
        assert done.returncode == 0, done.stderr
        return out.read_text()

    return run


def json_lines(path):
    """The lines of a JSON-lines file, by their path."""
    with open(path) as lines:
        parsed = [json.loads(line) for line in lines]
    return {line["path"]: line for line in parsed}
