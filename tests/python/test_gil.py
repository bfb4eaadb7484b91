"""The GIL is released while frames are analysed: two threads analyse two clips in less
time than one analysis after the other, and each gets what it would alone."""

import threading
import time

import tarnwick


def seconds(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def test_two_threads_analyse_faster_than_one_after_the_other(clips):
    path = clips["long.mp4"]
    alone = tarnwick.analyze(path).to_json()
    results = []

    def one_after_the_other():
        tarnwick.analyze(path)
        tarnwick.analyze(path)

    def side_by_side():
        threads = [threading.Thread(target=lambda: results.append(tarnwick.analyze(path)))
                   for _ in range(2)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert [result.to_json() for result in results[-2:]] == [alone, alone]

    # Held, the GIL would make both take as long. Other work on the machine slows either
    # at times, so the best of a few tries counts.
    tries = []
    for _ in range(3):
        tries.append((seconds(side_by_side), seconds(one_after_the_other)))
        if tries[-1][0] < 0.85 * tries[-1][1]:
            return
    raise AssertionError(f"side by side against one after the other, seconds: {tries}")
