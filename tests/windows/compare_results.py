#!/usr/bin/env python3
"""Compares two result documents of one clip, field by field: the JSON that lumetra wrote on
Linux and the one the Windows host wrote in the system's filter graph.

    compare_results.py <linux.json> <windows.json>

Every field must be the same: the source's facts, the parameters, and every segment, shot
and frame. Only the source's path differs, since each system names the file its own way.
Prints what differs (or a summary when nothing does); exit status 1 when something differs.
"""
import json
import sys

SHOWN = 20  # differences printed before the count


def differences(linux, windows, path, found):
    if isinstance(linux, dict) and isinstance(windows, dict):
        for key in sorted(set(linux) | set(windows)):
            if key not in windows or key not in linux:
                found.append(f"{path}.{key}: only on {'Linux' if key in linux else 'Windows'}")
            else:
                differences(linux[key], windows[key], f"{path}.{key}", found)
    elif isinstance(linux, list) and isinstance(windows, list):
        if len(linux) != len(windows):
            found.append(f"{path}: {len(linux)} elements on Linux, {len(windows)} on Windows")
        for i, (a, b) in enumerate(zip(linux, windows)):
            differences(a, b, f"{path}[{i}]", found)
    elif type(linux) is not type(windows) or linux != windows:
        found.append(f"{path}: {linux!r} on Linux, {windows!r} on Windows")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        linux = json.load(f)
    with open(sys.argv[2]) as f:
        windows = json.load(f)
    for document in (linux, windows):
        document.get("source", {}).pop("path", None)

    found = []
    differences(linux, windows, "", found)
    for line in found[:SHOWN]:
        print(line)
    if len(found) > SHOWN:
        print(f"... {len(found) - SHOWN} more differences")
    if found:
        return 1
    segments = linux.get("segments", [])
    frames = sum(len(s.get("frames", [])) for s in segments)
    shots = sum(len(s.get("shots", [])) for s in segments)
    print(f"identical: {len(segments)} segments, {shots} shots, {frames} frames")
    return 0


if __name__ == "__main__":
    sys.exit(main())
