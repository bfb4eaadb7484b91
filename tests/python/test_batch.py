"""tarnwick.batch on a real Dask cluster on 127.0.0.1: a scheduler and two workers as
processes, lumetra's batch-log lines, a worker killed in the middle, and resumed runs."""

import json
import os
import signal
import subprocess
import sys
import time
import warnings

import distributed
import pytest

TIMEOUT = 120


def wait_for(condition, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(0.05)


def stop(processes):
    for process in processes:
        if process.poll() is None:
            process.terminate()
    for process in processes:
        try:
            process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    """The scheduler's address and the two worker processes."""
    folder = tmp_path_factory.mktemp("cluster")
    address_file = folder / "scheduler.json"
    processes = [subprocess.Popen(
        ["dask-scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
         "--scheduler-file", str(address_file)],
        stdout=subprocess.DEVNULL, stderr=open(folder / "scheduler.log", "w"))]
    try:
        wait_for(lambda: address_file.exists() and address_file.stat().st_size > 0,
                 "the scheduler")
        address = json.loads(address_file.read_text())["address"]
        for n in range(2):
            processes.append(subprocess.Popen(
                ["dask-worker", address, "--host", "127.0.0.1", "--nthreads", "1",
                 "--no-nanny", "--no-dashboard", "--name", f"worker-{n}"],
                stdout=subprocess.DEVNULL, stderr=open(folder / f"worker-{n}.log", "w")))
        with warnings.catch_warnings():
            # distributed's own use of its event loop, which newer tornado frowns on
            warnings.simplefilter("ignore", DeprecationWarning)
            with distributed.Client(address, timeout=TIMEOUT) as client:
                client.wait_for_workers(2, timeout=TIMEOUT)
        yield address, processes[1:]
    finally:
        stop(processes)


@pytest.fixture(scope="module")
def inputs(clips, tmp_path_factory):
    """Seven inputs: four long ones (links to one clip), two short ones and a missing one."""
    folder = tmp_path_factory.mktemp("inputs")
    paths = []
    for n in range(4):
        os.link(clips["long.mp4"], folder / f"long-{n}.mp4")
        paths.append(str(folder / f"long-{n}.mp4"))
    return paths + [clips["cuts.mp4"], clips["face.mp4"], str(folder / "missing.mp4")]


@pytest.fixture(scope="module")
def expected(inputs, lumetra, tmp_path_factory):
    """lumetra's line of each input, by its path, and its exit status."""
    folder = tmp_path_factory.mktemp("lumetra")
    done = lumetra("analyze", *inputs, "--out-dir", str(folder), "--jobs", "2",
                   "--jsonl", str(folder / "lines.jsonl"))
    return lines_of(folder / "lines.jsonl"), done.returncode


def lines_of(path):
    """The lines of a batch log by their input; each input has one."""
    with open(path) as log:
        lines = log.read().splitlines(keepends=True)
    by_path = {json.loads(line)["path"]: line for line in lines}
    assert len(by_path) == len(lines), "an input has two lines"
    return by_path


def batch(*arguments):
    return subprocess.Popen([sys.executable, "-m", "tarnwick.batch", "--quiet", *arguments],
                            stderr=subprocess.PIPE, text=True)


def test_every_input_gets_lumetras_line_though_a_worker_dies(cluster, inputs, expected,
                                                              tmp_path):
    address, workers = cluster
    out = tmp_path / "results.jsonl"
    running = batch("--scheduler", address, "--out", str(out), *inputs)
    wait_for(lambda: out.exists() and out.read_text().count("\n") >= 1, "the first line")
    assert workers[0].poll() is None
    os.kill(workers[0].pid, signal.SIGKILL)
    lines_when_killed = out.read_text().count("\n")
    assert running.wait(timeout=TIMEOUT) == expected[1], running.stderr.read()
    assert lines_when_killed < len(inputs) - 1, "the batch was over before the worker died"
    assert lines_of(out) == expected[0]


def test_a_resumed_batch_adds_only_the_missing_inputs(cluster, inputs, expected, tmp_path):
    address, _ = cluster
    out = tmp_path / "results.jsonl"
    # Two inputs were done, and a third was being written when the batch stopped.
    done = [expected[0][path] for path in inputs[3:5]]
    out.write_text("".join(done) + expected[0][inputs[0]][:20])
    assert batch("--scheduler", address, "--out", str(out), *inputs).wait(timeout=TIMEOUT) \
        == expected[1]
    lines = out.read_text().splitlines(keepends=True)
    assert lines[:2] == done
    assert lines_of(out) == expected[0]
    # Run again, the batch has nothing left to do.
    before = out.read_text()
    assert batch("--scheduler", address, "--out", str(out), *inputs).wait(timeout=TIMEOUT) == 0
    assert out.read_text() == before


def test_without_a_scheduler_local_worker_processes_run_the_batch(inputs, expected, tmp_path):
    listing = tmp_path / "inputs.txt"
    listing.write_text("\n".join(inputs[4:]) + "\n")
    out = tmp_path / "results.jsonl"
    assert batch("--workers", "2", "--out", str(out), "--list", str(listing)).wait(
        timeout=TIMEOUT) == expected[1]
    assert lines_of(out) == {path: expected[0][path] for path in inputs[4:]}


@pytest.mark.parametrize("arguments, message", [
    (["--param", "minShotLength=0"], "minShotLength"),
    (["--range", "3-1"], "'3-1' is not a range"),
    ([], "no input"),
])
def test_wrong_options_are_refused_before_any_work(tmp_path, arguments, message):
    out = tmp_path / "results.jsonl"
    files = ["clip.mp4"] if arguments else []
    refused = batch("--out", str(out), *arguments, *files)
    assert refused.wait(timeout=TIMEOUT) == 1
    assert message in refused.stderr.read()
    assert not out.exists()
