"""tarnwick.analyze against lumetra analyze: the same JSON, the same results as Python
objects, and lumetra's messages as exceptions and warnings."""

import json
import os
import re
import signal
import threading
from pathlib import Path

import numpy as np
import pytest

import tarnwick
from conftest import ffmpeg

RECORD_FIELDS = ["isCut", "isUnstable", "meanLuma", "histogramConcentration", "motionSum",
                 "motionSumRaw", "netMotion", "faceAreaRatio", "score", "motionClass"]


@pytest.mark.parametrize("clip, kwargs, options", [
    ("cuts.mp4", {}, []),
    ("face.mp4", {"format": "rgb32", "params": {"faceInterval": 3, "faceHold": 1}},
     ["--format", "rgb32", "--param", "faceInterval=3", "--param", "faceHold=1"]),
    ("face.mp4", {"ranges": ["0-1.2", (1.2, 3)], "params": {"flashRatio": 2.5}},
     ["--range", "0-1.2", "--range", "1.2-3", "--param", "flashRatio=2.5"]),
    ("cuts.mp4", {"format": "RGB32-Bottom-Up"}, ["--format", "rgb32-bottom-up"]),
])
def test_the_json_is_lumetras(clips, lumetra_json, clip, kwargs, options):
    assert tarnwick.analyze(clips[clip], **kwargs).to_json() == \
        lumetra_json(clips[clip], *options)


def test_segments_shots_and_frames_are_those_of_the_json(clips, lumetra_json):
    result = tarnwick.analyze(clips["face.mp4"], ranges=[(0, 1.5), (1.5, 3)])
    expected = json.loads(lumetra_json(clips["face.mp4"], "--range", "0-1.5", "--range", "1.5-3"))
    assert result.source == pytest.approx(expected["source"])
    assert result.params == pytest.approx(expected["params"])
    assert len(result.segments) == 2
    for segment, want in zip(result.segments, expected["segments"]):
        assert (segment.start, segment.stop) == (want["startTime"] / 1e7, want["stopTime"] / 1e7)
        frames = segment.frames
        assert frames.dtype.names == ("time", *RECORD_FIELDS)
        assert len(frames) == want["frameCount"]
        for field in RECORD_FIELDS:
            assert frames[field].tolist() == pytest.approx([f[field] for f in want["frames"]])
        assert frames["time"].tolist() == [f["time"] / 1e7 for f in want["frames"]]
        assert len(segment.shots) == want["shotCount"]
        for shot, expect in zip(segment.shots, want["shots"]):
            assert (shot.first_frame, shot.last_frame, shot.frame_count) == \
                (expect["firstFrame"], expect["lastFrame"], expect["frameCount"])
            assert (shot.start, shot.end) == (expect["startTime"] / 1e7, expect["endTime"] / 1e7)
            assert shot.transition == expect["isTransition"]
            assert shot.flashes == expect["flashes"]
            assert shot.unstable_frames == expect["unstableFrames"]
            scores = frames["score"][shot.first_frame:shot.last_frame + 1]
            assert shot.best_frame == shot.first_frame + int(np.argmax(scores))
            assert shot.score == scores.max()


def test_progress_is_told_every_frame_in_steps(clips):
    steps = []
    result = tarnwick.analyze(clips["long.mp4"], ranges=["0-20", "30-40"], progress=steps.append)
    assert all(step > 0 for step in steps)
    assert sum(steps) == sum(len(s.frames) for s in result.segments)


def test_an_exception_in_progress_stops_the_analysis_and_is_raised(clips):
    class Enough(Exception):
        pass

    def progress(frames):
        raise Enough()

    with pytest.raises(Enough):
        tarnwick.analyze(clips["long.mp4"], progress=progress)


def test_ctrl_c_stops_the_analysis(clips):
    told = []

    def progress(frames):
        # The signal comes while the frames are analysed, not while Python runs.
        if not told:
            threading.Timer(0.01, os.kill, (os.getpid(), signal.SIGINT)).start()
        told.append(frames)

    with pytest.raises(KeyboardInterrupt):
        tarnwick.analyze(clips["long.mp4"], progress=progress)
    assert len(told) == 1


def test_failures_raise_what_lumetra_prints(clips, lumetra, tmp_path):
    text = tmp_path / "notes.mp4"
    text.write_text("not a video\n")
    cases = [(str(tmp_path / "missing.mp4"), []), (str(text), []),
             (clips["cuts.mp4"], ["9-10"])]
    for path, ranges in cases:
        done = lumetra("analyze", path, *[a for r in ranges for a in ("--range", r)])
        with pytest.raises(tarnwick.AnalysisError) as raised:
            tarnwick.analyze(path, ranges=ranges or None)
        assert done.stderr == f"lumetra: {raised.value}\n"
        assert raised.value.status == done.returncode
        assert raised.value.path == path
        assert str(raised.value) == f"{path}: {raised.value.reason}"


def test_a_stream_cut_short_warns_as_lumetra_does(clips, lumetra, tmp_path):
    whole, cut = tmp_path / "whole.ts", tmp_path / "cut.ts"
    ffmpeg(["-i", clips["pan.mp4"], "-c", "copy", str(whole)])
    data = whole.read_bytes()
    cut.write_bytes(data[:len(data) // 2])
    done = lumetra("analyze", str(cut), "--json", str(tmp_path / "cut.json"))
    assert done.returncode == 0 and "warning" in done.stderr
    with pytest.warns(RuntimeWarning) as warned:
        result = tarnwick.analyze(cut)
    assert done.stderr == "".join(f"lumetra: {w.message}\n" for w in warned)
    assert result.warnings == [str(w.message).removeprefix(f"{cut}: ") for w in warned]
    assert len(result.segments[0].frames) == json.loads((tmp_path / "cut.json").read_text())[
        "segments"][0]["frameCount"]


@pytest.mark.parametrize("kwargs, message", [
    ({"format": "nv12"}, "format: 'nv12' is none of 'yuy2', 'rgb32' and 'rgb32-bottom-up'"),
    ({"params": {"minShotLength": -5}}, "minShotLength"),
    ({"params": {"flashRatio": "much"}}, "flashRatio"),
    ({"params": {"speed": 2}}, "speed"),
    ({"ranges": ["5-2"]}, "'5-2' is not a range"),
    ({"ranges": [(1, 2, 3)]}, "(1, 2, 3) is neither"),
    ({"ranges": [(-1, 2)]}, "(-1, 2) is not a range"),
])
def test_bad_options_raise_value_errors_naming_them(clips, kwargs, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        tarnwick.analyze(clips["cuts.mp4"], **kwargs)


def test_paths_may_be_path_objects_and_bytes(clips):
    as_text = tarnwick.analyze(clips["cuts.mp4"]).to_json()
    assert tarnwick.analyze(Path(clips["cuts.mp4"])).to_json() == as_text
    assert tarnwick.analyze(os.fsencode(clips["cuts.mp4"])).to_json() == as_text
