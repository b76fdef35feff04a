"""A reader for the PCD files that PCL's tools write: the header's fields
and the data, ASCII or binary (uncompressed), as one float64 array per field.

PCL packs a point's colour into one 32-bit field "rgb" (red in bits 23-16,
green 15-8, blue 7-0, stored as the bits of a float in binary files and as
the unsigned integer in ASCII ones); colours() unpacks it.
"""

import numpy as np

_TYPES = {("F", 4): "<f4", ("F", 8): "<f8", ("U", 1): "<u1", ("U", 2): "<u2",
          ("U", 4): "<u4", ("I", 1): "<i1", ("I", 2): "<i2", ("I", 4): "<i4"}


class PcdFile:
    def __init__(self, path):
        with open(path, "rb") as file:
            raw = file.read()
        header = {}
        offset = 0
        while True:
            end = raw.index(b"\n", offset)
            line = raw[offset:end].decode("ascii").strip()
            offset = end + 1
            if not line or line.startswith("#"):
                continue
            key, _, value = line.partition(" ")
            header[key] = value.split()
            if key == "DATA":
                break
        self.fields = header["FIELDS"]
        self.points = int(header["POINTS"][0])
        self.format = header["DATA"][0]
        counts = [int(c) for c in header["COUNT"]]
        if any(c != 1 for c in counts):
            raise ValueError(f"{path}: fields with several values are not read here")
        types = [_TYPES[(t, int(s))] for t, s in zip(header["TYPE"], header["SIZE"])]
        self.rgb = None
        if self.format == "ascii":
            rows = raw[offset:].decode("ascii").split("\n")
            rows = [row.split() for row in rows if row.strip()]
            if len(rows) != self.points:
                raise ValueError(f"{path}: {len(rows)} data lines for {self.points} points")
            self.values = {name: np.array([float(r[i]) for r in rows])
                           for i, name in enumerate(self.fields)}
            if "rgb" in self.fields:
                i = self.fields.index("rgb")
                self.rgb = np.array([int(r[i]) for r in rows], dtype=np.uint32)
        elif self.format == "binary":
            dtype = np.dtype([(name, t) for name, t in zip(self.fields, types)])
            # PCL pads the file to whole pages after the data.
            if len(raw) - offset < dtype.itemsize * self.points:
                raise ValueError(f"{path}: the data is shorter than {self.points} points")
            data = np.frombuffer(raw, dtype=dtype, count=self.points, offset=offset)
            self.values = {name: data[name].astype(np.float64) for name in self.fields}
            if "rgb" in self.fields:
                self.rgb = data["rgb"].view(np.uint32) if types[self.fields.index("rgb")] == "<f4" \
                    else data["rgb"].astype(np.uint32)
        else:
            raise ValueError(f"{path}: DATA {self.format} is not read here")

    def stack(self, names):
        return np.stack([self.values[name] for name in names], axis=1)

    def colours(self):
        rgb = self.rgb.astype(np.uint32)
        return np.stack([(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255], axis=1).astype(np.uint8)
