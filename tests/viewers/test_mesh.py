"""Open3D opens quorvellintax-mesh's meshes and finds them watertight.

Each directory holds one mesh of a synthesised scan in every format the tool
writes (mesh.ply, mesh-ascii.ply, mesh.stl, mesh.obj) and the scan's clean
cloud (points.ply). Open3D must read each mesh as one closed, edge- and
vertex-manifold, orientable surface without self-intersections, facing
outwards, standing on z = 0, with the vertex colours and unit normals of the
PLY; the cloud with the mesh's vertices that are windows' points and their
normals.

Usage: python3 test_mesh.py DIR...   (scripts/test-viewers.sh runs it)
"""

import os
import sys
import unittest

import numpy as np

DIRS = []


def signed_volume(vertices, triangles):
    a, b, c = (vertices[triangles[:, i]] for i in range(3))
    return float(np.einsum("ij,ij->i", a, np.cross(b, c)).sum() / 6)


class Open3DFindsTheMeshWatertight(unittest.TestCase):
    def check_surface(self, mesh, what):
        self.assertGreater(len(mesh.triangles), 100, what)
        self.assertTrue(mesh.is_edge_manifold(allow_boundary_edges=False), what)
        self.assertTrue(mesh.is_vertex_manifold(), what)
        self.assertFalse(mesh.is_self_intersecting(), what)
        self.assertTrue(mesh.is_watertight(), what)
        self.assertTrue(mesh.is_orientable(), what)
        clusters, _, _ = mesh.cluster_connected_triangles()
        self.assertEqual(len(set(np.asarray(clusters))), 1, what + ": not in one piece")
        vertices = np.asarray(mesh.vertices)
        self.assertGreater(signed_volume(vertices, np.asarray(mesh.triangles)), 0,
                           what + ": faces point inwards")
        self.assertAlmostEqual(vertices[:, 2].min(), 0, places=6, msg=what)

    def test_every_format_opens_watertight(self):
        import open3d as o3d
        for directory in DIRS:
            ply = o3d.io.read_triangle_mesh(os.path.join(directory, "mesh.ply"))
            self.check_surface(ply, directory + "/mesh.ply")
            self.assertTrue(ply.has_vertex_colors())
            colours = np.asarray(ply.vertex_colors)
            self.assertGreater(len(np.unique(np.rint(colours * 255), axis=0)), 5)
            normals = np.asarray(ply.vertex_normals)
            np.testing.assert_allclose(np.linalg.norm(normals, axis=1), 1, atol=1e-5)
            for name in ("mesh-ascii.ply", "mesh.stl", "mesh.obj"):
                with self.subTest(mesh=os.path.join(directory, name)):
                    other = o3d.io.read_triangle_mesh(os.path.join(directory, name))
                    # STL has a vertex per face corner until they are merged.
                    other.remove_duplicated_vertices()
                    self.check_surface(other, directory + "/" + name)
                    self.assertEqual(len(other.triangles), len(ply.triangles))
                    self.assertEqual(len(other.vertices), len(ply.vertices))

    def test_clean_cloud_is_the_mesh_window_points(self):
        # The cloud is the mesh's vertices that are windows' points, in the
        # mesh's order, with their normals; the vertices the finer grid put
        # between them are left out.
        import open3d as o3d
        for directory in DIRS:
            mesh = o3d.io.read_triangle_mesh(os.path.join(directory, "mesh.ply"))
            cloud = o3d.io.read_point_cloud(os.path.join(directory, "points.ply"))
            vertices, points = np.asarray(mesh.vertices), np.asarray(cloud.points)
            index = {tuple(v): i for i, v in enumerate(vertices)}
            chosen = [index.get(tuple(p), -1) for p in points]
            self.assertNotIn(-1, chosen, directory + ": a cloud point that is no mesh vertex")
            self.assertTrue(all(a < b for a, b in zip(chosen, chosen[1:])), directory)
            self.assertGreater(len(points), 100, directory)
            np.testing.assert_allclose(np.asarray(cloud.normals),
                                       np.asarray(mesh.vertex_normals)[chosen], atol=1e-6)


if __name__ == "__main__":
    DIRS.extend(sys.argv[1:])
    if not DIRS:
        sys.exit("usage: test_mesh.py DIR...")
    unittest.main(argv=[sys.argv[0], "-v"])
