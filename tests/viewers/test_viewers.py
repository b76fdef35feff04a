"""Real point-cloud software opens quorvellintax's PLY files: Open3D reads
them, and PCL converts them to PCD. Both must find every vertex with its
position (to float precision), its normal and its colour as the program
wrote them.

Usage: python3 test_viewers.py CLOUD.ply...   (scripts/test-viewers.sh runs it)
"""

import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pcd_file import PcdFile  # noqa: E402
from program_ply import ProgramCloud  # noqa: E402

CLOUDS = []


def as_float32(values):
    """The values as the program's floats: PLY's float properties are single precision."""
    return np.asarray(values, dtype=np.float64).astype(np.float32)


class CloudChecks:
    """Comparisons of a viewer's arrays with the program's own cloud."""

    def check_reference(self, cloud):
        # The clouds must show something: distinct colours and normals, not a flat grey.
        self.assertGreater(cloud.count, 100)
        self.assertGreater(len(np.unique(cloud.colours, axis=0)), 5)
        self.assertGreater(np.abs(cloud.normals[:, 0:2]).max(), 0)
        self.assertLess(cloud.positions.min(), 0)

    def check_positions(self, found, expected, what):
        self.assertEqual(found.shape, expected.shape, what)
        mismatched = np.flatnonzero((as_float32(found) != as_float32(expected)).any(axis=1))
        self.assertEqual(mismatched.size, 0,
                         f"{what}: {mismatched.size} vertices differ, the first is vertex "
                         f"{mismatched[:1]}: {found[mismatched[:1]]} for {expected[mismatched[:1]]}")

    def check_colours(self, found, expected, what):
        self.assertEqual(found.shape, expected.shape, what)
        mismatched = np.flatnonzero((found != expected).any(axis=1))
        self.assertEqual(mismatched.size, 0,
                         f"{what}: {mismatched.size} vertices differ, the first is vertex "
                         f"{mismatched[:1]}: {found[mismatched[:1]]} for {expected[mismatched[:1]]}")


class Open3DReadsTheCloud(unittest.TestCase, CloudChecks):
    def test_every_vertex_with_position_normal_and_colour(self):
        import open3d as o3d
        for path in CLOUDS:
            with self.subTest(cloud=path):
                cloud = ProgramCloud(path)
                self.check_reference(cloud)
                read = o3d.io.read_point_cloud(path, format="ply")
                self.assertEqual(len(read.points), cloud.count)
                self.assertTrue(read.has_normals())
                self.assertTrue(read.has_colors())
                self.check_positions(np.asarray(read.points), cloud.positions, "positions")
                self.check_positions(np.asarray(read.normals), cloud.normals, "normals")
                # Open3D holds colours as 0..1; a byte's value comes back exactly.
                colours = np.rint(np.asarray(read.colors) * 255).astype(np.uint8)
                self.check_colours(colours, cloud.colours, "colours")


class PclReadsTheCloud(unittest.TestCase, CloudChecks):
    def run_tool(self, *args):
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=300)
        self.assertEqual(done.returncode, 0, f"{' '.join(args)}:\n{done.stdout}")
        return done.stdout

    def check_pcd(self, pcd, cloud, what):
        self.assertEqual(pcd.points, cloud.count, what)
        self.assertEqual(pcd.fields, ["x", "y", "z", "normal_x", "normal_y", "normal_z", "rgb"],
                         what)
        self.check_positions(pcd.stack(["x", "y", "z"]), cloud.positions, what + " positions")
        self.check_positions(pcd.stack(["normal_x", "normal_y", "normal_z"]), cloud.normals,
                             what + " normals")
        self.check_colours(pcd.colours(), cloud.colours, what + " colours")

    def test_ply2pcd_keeps_every_vertex_with_position_normal_and_colour(self):
        for path in CLOUDS:
            with self.subTest(cloud=path), tempfile.TemporaryDirectory() as work:
                cloud = ProgramCloud(path)
                self.check_reference(cloud)
                binary = os.path.join(work, "cloud.pcd")
                ascii_ = os.path.join(work, "cloud-ascii.pcd")
                said = self.run_tool("pcl_ply2pcd", path, binary)
                self.assertIn(f"{cloud.count} points", said)
                # Nine significant digits give every float back exactly.
                self.run_tool("pcl_convert_pcd_ascii_binary", binary, ascii_, "0", "9")
                pcd = PcdFile(binary)
                self.assertEqual(pcd.format, "binary")
                self.check_pcd(pcd, cloud, "binary PCD")
                pcd = PcdFile(ascii_)
                self.assertEqual(pcd.format, "ascii")
                self.check_pcd(pcd, cloud, "ASCII PCD")


if __name__ == "__main__":
    CLOUDS.extend(sys.argv[1:])
    if not CLOUDS:
        sys.exit("usage: test_viewers.py CLOUD.ply...")
    unittest.main(argv=[sys.argv[0], "-v"])
