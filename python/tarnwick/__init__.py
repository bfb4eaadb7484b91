"""Shots, transitions, flashes and highlights of videos, by the Quillmark Lumetra Filter.

analyze(path) runs a file through the same graph as ``lumetra analyze`` and returns a
Result; Engine analyses frames decoded elsewhere through the same filter. A Result holds
the source, the parameters and the segments: each with its shots (Shot objects) and its
frames (a numpy structured array: each frame's presentation time in seconds and the
fields of its record). Result.to_json() is the JSON lumetra writes.

tarnwick.batch maps analyze over many files on a Dask cluster.
"""

from ._tarnwick import AnalysisError, Engine, Result, Segment, Shot, analyze

__all__ = ["AnalysisError", "Engine", "Result", "Segment", "Shot", "analyze"]
