"""MeshLab and CloudCompare open quorvellintax-mesh's meshes.

Each directory holds one mesh of a synthesised scan in every format the tool
writes (mesh.ply, mesh-ascii.ply, mesh.stl, mesh.obj). MeshLab's
meshlabserver, run with the topology filter (topology.mlx), must find each
PLY and STL closed, two-manifold, in one piece and of genus 0, with the
PLY's vertex and face counts; CloudCompare, in its command-line mode
(-SILENT), must load every format as one mesh of those counts. The STL is
checked by its own counts, three corners per face: CloudCompare merges the
corners into vertices within a distance that does not scale with the model,
and in a mesh in metres that merges some vertices a few tenths of a
millimetre apart. MeshLab is
not given the OBJ: Debian 12's meshlabserver (2020.09) aborts in its OBJ
importer on every OBJ file, even one of a tetrahedron written by hand or
one that Open3D writes. Both are Qt programs that want a display
even when they open none: they run under xvfb-run's virtual one.

Usage: python3 test_mesh_apps.py DIR...   (scripts/test-viewers.sh runs it)
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

DIRS = []
HERE = os.path.dirname(os.path.abspath(__file__))
FORMATS = ("mesh.ply", "mesh-ascii.ply", "mesh.stl", "mesh.obj")
MESHLAB_FORMATS = ("mesh.ply", "mesh-ascii.ply", "mesh.stl")


def ply_counts(path):
    """The vertex and face counts of a PLY file's header."""
    with open(path, "rb") as f:
        header = f.read(4096).split(b"end_header", 1)[0].decode("ascii")
    vertices = int(re.search(r"element vertex (\d+)", header).group(1))
    faces = int(re.search(r"element face (\d+)", header).group(1))
    return vertices, faces


def headless(command, cwd):
    """Runs a command under a virtual display; its combined output."""
    run = subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 640x480x24"] + command, cwd=cwd,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300,
                         check=False)
    return run.returncode, run.stdout.decode("utf-8", "replace")


class MeshAppsOpenTheMesh(unittest.TestCase):
    def test_meshlab_finds_it_closed_and_in_one_piece(self):
        for directory in DIRS:
            vertices, faces = ply_counts(os.path.join(directory, "mesh.ply"))
            for name in MESHLAB_FORMATS:
                with self.subTest(mesh=os.path.join(directory, name)):
                    status, out = headless(
                        ["meshlabserver", "-i", name, "-s", os.path.join(HERE, "topology.mlx")],
                        directory)
                    self.assertEqual(status, 0, out)
                    self.assertIn(f"loaded has {vertices} vn {faces} fn", out)
                    self.assertIn("Boundary Edges 0\n", out)
                    self.assertIn("Mesh is composed by 1 connected component(s)", out)
                    self.assertIn("Mesh is two-manifold", out)
                    self.assertIn("Mesh has 0 holes", out)
                    self.assertIn("Genus is 0", out)

    def test_cloudcompare_loads_one_mesh_of_every_face(self):
        for directory in DIRS:
            vertices, faces = ply_counts(os.path.join(directory, "mesh.ply"))
            for name in FORMATS:
                with self.subTest(mesh=os.path.join(directory, name)):
                    with tempfile.TemporaryDirectory() as work:
                        log = os.path.join(work, "cloudcompare.log")
                        status, out = headless(
                            ["CloudCompare", "-SILENT", "-NO_TIMESTAMP", "-LOG_FILE", log,
                             "-O", os.path.join(directory, name)], work)
                        with open(log, encoding="utf-8", errors="replace") as f:
                            text = f.read()
                    self.assertEqual(status, 0, out)
                    self.assertIn("loaded successfully", text)
                    if name.endswith(".stl"):
                        self.assertIn(f"[STL] {3 * faces} points, {faces} face(s)", text)
                        self.assertIn("Found one mesh with ", text)
                    else:
                        self.assertIn(f"Found one mesh with {faces} faces and {vertices} vertices",
                                      text)


if __name__ == "__main__":
    DIRS.extend(sys.argv[1:])
    if not DIRS:
        sys.exit("usage: test_mesh_apps.py DIR...")
    unittest.main(argv=[sys.argv[0], "-v"])
