"""Many files on a Dask cluster: ``python3 -m tarnwick.batch``.

    python3 -m tarnwick.batch [--scheduler tcp://HOST:8786] --out results.jsonl FILE...
    python3 -m tarnwick.batch --out results.jsonl --list files.txt

Each input is one task, analysed as ``lumetra analyze`` analyses it, and gives one line
of the output as soon as it is done: the line ``lumetra analyze --jsonl`` writes for it,
analysed or failed. Inputs that already have a line in the output are skipped, so that a
batch that was stopped is resumed by running it again. Without --scheduler the batch runs
on a cluster of local worker processes.

A task is named after its input and options and gives the same line wherever it runs, so
when a worker dies the scheduler has another redo what it held, and a line is written
once for each input however often its task ran.
"""

import argparse
import contextlib
import hashlib
import json
import os
import sys

from . import _tarnwick

# Exit statuses, as lumetra's.
_USAGE = 1
_INTERNAL = 4
_STOPPED = 130


def analysed_line(path, ranges, format, params):
    """The batch-log line of one input; the task every worker runs."""
    return _tarnwick._batch_line(path, ranges=ranges, format=format, params=params)


def task_key(path, options):
    """The task's name: the same input with the same options is the same task."""
    text = json.dumps([path, options], sort_keys=True)
    return "tarnwick-" + hashlib.sha256(text.encode("utf-8", "surrogateescape")).hexdigest()


def lines_done(out):
    """The inputs the output already has a line for.

    A line cut short by a stop is removed, so that the next line starts on its own.
    """
    try:
        with open(out, "rb+") as log:
            text = log.read()
            whole = text.rfind(b"\n") + 1
            if whole < len(text):
                log.truncate(whole)
    except FileNotFoundError:
        return set()
    done = set()
    for line in text[:whole].splitlines():
        try:
            done.add(json.loads(line)["path"])
        except (ValueError, KeyError, TypeError):
            continue
    return done


def _inputs(args):
    paths = list(args.files)
    if args.list:
        with open(args.list, encoding="utf-8", errors="surrogateescape") as listing:
            paths += [line.rstrip("\n") for line in listing if line.strip()]
    # One task per input, in the order given.
    return list(dict.fromkeys(paths))


class _Parser(argparse.ArgumentParser):
    # Wrong options are exit status 1, as lumetra's; 2 is an input that cannot be used.
    def error(self, message):
        self.exit(_USAGE, f"{self.prog}: {message}\nsee {self.prog} --help\n")


def _parse(argv):
    parser = _Parser(
        prog="python3 -m tarnwick.batch",
        description="Analyses many video files on a Dask cluster, one JSON line per file.")
    parser.add_argument("files", nargs="*", metavar="FILE", help="video files")
    parser.add_argument("--list", metavar="FILE", help="a file naming one input per line")
    parser.add_argument("--out", required=True, metavar="FILE",
                        help="the JSON lines, added to; inputs it has are skipped")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="the Dask scheduler, tcp://HOST:8786; without it, local workers")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 1, metavar="N",
                        help="local worker processes, without --scheduler (default: processors)")
    parser.add_argument("--format", default="yuy2", choices=["yuy2", "rgb32", "rgb32-bottom-up"],
                        help="pixel format handed to the filter")
    parser.add_argument("--param", action="append", default=[], metavar="NAME=VALUE",
                        help="an analysis parameter; repeatable")
    parser.add_argument("--range", action="append", default=[], metavar="START-END",
                        help="analyse START-END only, one segment per range; repeatable")
    parser.add_argument("-q", "--quiet", action="store_true", help="show no progress")
    args = parser.parse_args(argv)
    if not args.files and not args.list:
        parser.error("no input: name files or --list")
    if args.workers < 1:
        parser.error("--workers takes at least 1")
    params = {}
    for assignment in args.param:
        name, equals, value = assignment.partition("=")
        if not equals:
            parser.error(f"--param {assignment}: NAME=VALUE")
        params[name] = value
    options = {"ranges": args.range or None, "format": args.format, "params": params or None}
    try:
        _tarnwick._check_options(**options)
    except ValueError as error:
        parser.error(str(error))
    return args, options


def _client(args, stack):
    import distributed

    if args.scheduler:
        return stack.enter_context(distributed.Client(args.scheduler))
    cluster = stack.enter_context(distributed.LocalCluster(
        n_workers=args.workers, threads_per_worker=1, processes=True, dashboard_address=None))
    return stack.enter_context(distributed.Client(cluster))


def _reason(error):
    import distributed

    if isinstance(error, distributed.KilledWorker):
        return "every worker that analysed it ended"
    return f"{type(error).__name__}: {error}"


def run(inputs, out, options, client, show=lambda done, total, path, status: None):
    """Runs the inputs that have no line in out yet on the client's cluster and adds a
    line for each as it is done. Returns the highest exit status among them."""
    import distributed

    done = lines_done(out)
    todo = [path for path in inputs if path not in done]
    futures = {client.submit(analysed_line, path, key=task_key(path, options), **options): path
               for path in todo}
    worst = 0
    written = set()
    log = os.open(out, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o666)
    try:
        for future in distributed.as_completed(futures):
            path = futures[future]
            if path in written:
                continue
            # A task that failed wherever it ran still gets its line; a cluster that went
            # away ends the batch.
            if future.status == "error":
                line = _tarnwick._failed_line(path, _INTERNAL, _reason(future.exception()))
            else:
                line = future.result()
            data = line.encode("utf-8")
            while data:
                data = data[os.write(log, data):]
            written.add(path)
            status = json.loads(line)["status"]
            worst = max(worst, status)
            show(len(written), len(todo), path, status)
            future.release()
    finally:
        os.close(log)
    return worst


def main(argv=None):
    args, options = _parse(argv)
    inputs = _inputs(args)

    def show(done, total, path, status):
        if not args.quiet and sys.stderr.isatty():
            print(f"tarnwick.batch: {done}/{total} {path}: {'done' if status == 0 else 'failed'}",
                  file=sys.stderr)

    try:
        with contextlib.ExitStack() as stack:
            return run(inputs, args.out, options, _client(args, stack), show)
    except KeyboardInterrupt:
        return _STOPPED


if __name__ == "__main__":
    sys.exit(main())
