"""The cloud as quorvellintax wrote it, read straight from its ASCII PLY text.

This is the reference the viewer tests compare against: the header must be the
program's own, and every vertex line holds x y z nx ny nz red green blue.
"""

import numpy as np

HEADER = [
    "ply",
    "format ascii 1.0",
    "comment Made with Quorvellintax!",
    None,  # element vertex N
    "property float x",
    "property float y",
    "property float z",
    "property float nx",
    "property float ny",
    "property float nz",
    "property uchar red",
    "property uchar green",
    "property uchar blue",
    "end_header",
]


class ProgramCloud:
    """positions, normals: float64 arrays (N, 3) of the printed decimals;
    colours: uint8 array (N, 3)."""

    def __init__(self, path):
        with open(path, "r", encoding="ascii") as file:
            lines = file.read().split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        head = lines[: len(HEADER)]
        if len(head) != len(HEADER):
            raise ValueError(f"{path}: the header is cut short")
        for number, (line, expected) in enumerate(zip(head, HEADER), start=1):
            if expected is None:
                prefix = "element vertex "
                if not line.startswith(prefix):
                    raise ValueError(f"{path}: header line {number} is {line!r}")
                self.count = int(line[len(prefix):])
            elif line != expected:
                raise ValueError(f"{path}: header line {number} is {line!r}, not {expected!r}")
        body = lines[len(HEADER):]
        if len(body) != self.count:
            raise ValueError(f"{path}: {len(body)} vertex lines, the header says {self.count}")
        values = np.array([line.split(" ") for line in body], dtype=np.float64).reshape(-1, 9)
        self.positions = values[:, 0:3]
        self.normals = values[:, 3:6]
        self.colours = values[:, 6:9].astype(np.uint8)
        if not np.array_equal(self.colours, values[:, 6:9]):
            raise ValueError(f"{path}: a colour is not a byte")
