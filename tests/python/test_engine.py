"""tarnwick.Engine: frames decoded with PyAV and pushed one at a time give what analyze
gives for the file; the arrays it takes and the mistakes it names."""

import json
import os
import subprocess

import av
import numpy as np
import pytest

import tarnwick

# The packed formats the file source hands the filter, as FFmpeg names them.
PACKED = {"yuy2": "yuyv422", "rgb32": "bgra", "rgb32-bottom-up": "bgra"}
CHANNELS = {"yuy2": 2, "rgb32": 4, "rgb32-bottom-up": 4}


def decoded(path, format):
    """Each frame of the file and its time in seconds, as PyAV decodes it, converted to
    the packed format with the scaler's nearest-sample method as the file source does."""
    with av.open(path) as container:
        for frame in container.decode(video=0):
            picture = frame.reformat(format=PACKED[format], interpolation="POINT").to_ndarray()
            yield picture.reshape(frame.height, frame.width, CHANNELS[format]), frame.time


def pushed(frames, format, **kwargs):
    frames = list(frames)
    height, width = frames[0][0].shape[:2]
    engine = tarnwick.Engine(width, height, format, **kwargs)
    for picture, time in frames:
        engine.push(picture, time)
    return engine.finish()


def analysis_of(result):
    """What a result says of its frames and shots, without the source it came from."""
    return [(s["shots"], s["frames"]) for s in json.loads(result.to_json())["segments"]]


@pytest.mark.parametrize("format", ["yuy2", "rgb32"])
def test_pyav_gives_the_bytes_the_file_source_delivers(clips, format):
    delivered = subprocess.run([os.environ["TARNWICK_FRAME_DUMP"], clips["face.mp4"], format],
                               capture_output=True, check=True).stdout
    ours = b"".join(picture.tobytes() for picture, _ in decoded(clips["face.mp4"], format))
    assert len(ours) == len(delivered) and ours == delivered


@pytest.mark.parametrize("clip, format, params", [
    ("cuts.mp4", "yuy2", None),
    ("face.mp4", "yuy2", None),
    ("face.mp4", "rgb32", {"faceInterval": 3}),
    ("face.mp4", "rgb32-bottom-up", None),
])
def test_pushed_frames_give_what_analyze_gives(clips, clip, format, params):
    expected = tarnwick.analyze(clips[clip], format=format, params=params)
    result = pushed(decoded(clips[clip], format), format, params=params)
    assert analysis_of(result) == analysis_of(expected)
    assert result.source["frameRate"] == expected.source["frameRate"]
    assert result.source["duration"] == expected.source["duration"]
    assert (result.segments[0].frames == expected.segments[0].frames).all()


def test_frames_need_not_be_contiguous(clips):
    frames = list(decoded(clips["cuts.mp4"], "yuy2"))
    expected = analysis_of(pushed(frames, "yuy2"))
    height, width = frames[0][0].shape[:2]

    def padded_rows(picture):
        wider = np.zeros((height, width + 8, 2), np.uint8)
        wider[:, :width] = picture
        return wider[:, :width]

    def bottom_up(picture):
        return np.ascontiguousarray(picture[::-1])[::-1]

    def spread_bytes(picture):
        spread = np.zeros((height, width, 4), np.uint8)
        spread[:, :, ::2] = picture
        return spread[:, :, ::2]

    for view in (padded_rows, bottom_up, spread_bytes):
        assert not view(frames[0][0]).flags.c_contiguous
        assert analysis_of(pushed([(view(p), t) for p, t in frames], "yuy2")) == expected, view


@pytest.mark.parametrize("frame, error, message", [
    (np.zeros((240, 320, 2), np.float32), ValueError, "the dtype is float32, not uint8"),
    (np.zeros((240, 320), np.uint8), ValueError, "the shape is (240, 320), not (240, 320, 2)"),
    (np.zeros((240, 320, 4), np.uint8), ValueError, "the shape is (240, 320, 4), not (240, 320, 2)"),
    (np.zeros((320, 240, 2), np.uint8), ValueError, "the shape is (320, 240, 2), not (240, 320, 2)"),
    (np.zeros(240 * 320 * 2, np.uint8), ValueError, "the shape is (153600,), not"),
    (b"\0" * (240 * 320 * 2), TypeError, "a numpy array is needed, not bytes"),
])
def test_bad_frames_raise_errors_naming_what_is_wrong(frame, error, message):
    engine = tarnwick.Engine(320, 240, frame_rate=25)
    with pytest.raises(error) as raised:
        engine.push(frame)
    assert message in str(raised.value)
    engine.push(np.zeros((240, 320, 2), np.uint8))  # a refused frame changes nothing


@pytest.mark.parametrize("args, kwargs, message", [
    ((321, 240), {}, "its width is even"),
    ((0, 240), {}, "must be positive"),
    ((320, 240, "i420"), {}, "'i420' is none of 'yuy2', 'rgb32' and 'rgb32-bottom-up'"),
    ((320, 240), {"frame_rate": -25}, "frame_rate"),
    ((320, 240), {"params": {"faceHold": -1}}, "faceHold"),
])
def test_engine_arguments_are_checked(args, kwargs, message):
    with pytest.raises(ValueError, match=message):
        tarnwick.Engine(*args, **kwargs)


def test_frames_without_times_follow_each_other_at_the_frame_rate():
    engine = tarnwick.Engine(64, 48, "rgb32", frame_rate=25)
    for value in (10, 200, 10):
        engine.push(np.full((48, 64, 4), value, np.uint8))
    result = engine.finish()
    assert result.segments[0].frames["time"].tolist() == [0.0, 0.04, 0.08]
    assert result.source["frameRate"] == 25.0 and result.source["duration"] == 0.12
    assert result.segments[0].shots[-1].end == 0.12


def test_the_engine_is_used_once_and_in_order():
    blank = np.zeros((48, 64, 2), np.uint8)
    untimed = tarnwick.Engine(64, 48)
    with pytest.raises(ValueError, match="each frame needs its time"):
        untimed.push(blank)
    with pytest.raises(tarnwick.AnalysisError, match="no picture was pushed") as raised:
        untimed.finish()
    assert raised.value.status == 2 and raised.value.path is None
    engine = tarnwick.Engine(64, 48)
    engine.push(blank, time=0.5)
    assert len(engine.finish().segments[0].frames) == 1
    for call in (lambda: engine.push(blank, time=1.0), engine.finish):
        with pytest.raises(RuntimeError, match="the engine has finished"):
            call()
