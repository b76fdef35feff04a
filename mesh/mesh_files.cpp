/*
 * Serializes a finished triangle mesh to an open stream as PLY, binary STL or OBJ. writeMesh picks
 * the writer for the format. The text output goes straight through fprintf, while the binary
 * output is packed into a Bytes buffer that is flushed after each record. Write errors surface as
 * a false return, partly through the stream's sticky error flag, read at the end. A true result
 * means the stream took the data; stdio may still hold some of it, so the caller must still flush
 * or close the stream.
 */
#include "mesh/mesh_files.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Little-endian bytes of scalars, whatever the machine's order, gathered in
// a buffer of fixed size that is written out once it has filled to
// kFlushBytes: a record (at most kRecordBytes) is added between checks.
class Bytes {
 public:
  // A byte that finds the buffer full is dropped, so no more than kRecordBytes may be added
  // between two flush calls.
  void u8(unsigned char v) {
    if (used < data.size()) data[used++] = v;
  }
  void u16(uint16_t v) {
    // Lowest byte first: 0x1234 goes out as 34 12.
    for (int i = 0; i < 2; ++i) u8(static_cast<unsigned char>(v >> (8 * i)));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<unsigned char>(v >> (8 * i)));
  }
  void f32(float v) {
    uint32_t bits;
    // Copies the bit pattern, not the value: 1.0f becomes 0x3F800000 and is stored as 00 00 80 3F.
    std::memcpy(&bits, &v, sizeof(bits));
    u32(bits);
  }
  // Writes and empties the buffer when it has filled, or always with
  // `force`.
  bool flush(std::FILE* file, bool force) {
    if (!force && used < kFlushBytes) return true;
    const bool ok = used == 0 || std::fwrite(data.data(), 1, used, file) == used;
    // Emptied even after a failed write, so the caller must stop at the first false.
    used = 0;
    return ok;
  }

 private:
  static constexpr size_t kFlushBytes = size_t{1} << 16;
  static constexpr size_t kRecordBytes = 256;
  // The extra kRecordBytes leave room for a record begun just under the threshold: 65535 bytes
  // held plus a 50-byte STL facet still fit in 65792.
  std::vector<unsigned char> data = std::vector<unsigned char>(kFlushBytes + kRecordBytes);
  size_t used = 0;
};

bool writePly(const TriangleMesh& mesh, bool ascii, bool pointsOnly, std::FILE* file) {
  // The clean cloud is the windows' points alone.
  const auto written = [&](const MeshVertex& v) { return !pointsOnly || v.windowPoint; };
  // The header states the vertex count ahead of the data, so the vertices are counted with the
  // same test that later selects them.
  size_t count = 0;
  for (const MeshVertex& v : mesh.vertices) count += written(v);
  std::fprintf(file,
               "ply\nformat %s 1.0\ncomment made by quorvellintax-mesh\n"
               "comment the program's cloud: x, -y, %.9g - z\n"
               "element vertex %zu\n"
               "property float x\nproperty float y\nproperty float z\n"
               "property float nx\nproperty float ny\nproperty float nz\n"
               "property uchar red\nproperty uchar green\nproperty uchar blue\n",
               ascii ? "ascii" : "binary_little_endian", mesh.base, count);
  // Face indices refer to the full vertex list, which holds in the file only when no vertex is
  // skipped.
  if (!pointsOnly) {
    std::fprintf(file, "element face %zu\nproperty list uchar int vertex_indices\n",
                 mesh.faces.size());
  }
  std::fputs("end_header\n", file);
  if (ascii) {
    for (const MeshVertex& v : mesh.vertices) {
      if (!written(v)) continue;
      std::fprintf(file, "%.7g %.7g %.7g %.6f %.6f %.6f %u %u %u\n", v.x, v.y, v.z, v.nx, v.ny,
                   v.nz, v.red, v.green, v.blue);
    }
    if (!pointsOnly) {
      for (const auto& f : mesh.faces) std::fprintf(file, "3 %u %u %u\n", f[0], f[1], f[2]);
    }
    return std::ferror(file) == 0;
  }
  Bytes bytes;
  for (const MeshVertex& v : mesh.vertices) {
    if (!written(v)) continue;
    bytes.f32(static_cast<float>(v.x));
    bytes.f32(static_cast<float>(v.y));
    bytes.f32(static_cast<float>(v.z));
    bytes.f32(v.nx);
    bytes.f32(v.ny);
    bytes.f32(v.nz);
    bytes.u8(v.red);
    bytes.u8(v.green);
    bytes.u8(v.blue);
    if (!bytes.flush(file, false)) return false;
  }
  if (!pointsOnly) {
    for (const auto& f : mesh.faces) {
      bytes.u8(3);
      for (uint32_t i : f) bytes.u32(i);
      if (!bytes.flush(file, false)) return false;
    }
  }
  // The forced flush writes the tail that never reached the threshold; ferror also catches a
  // failed header fprintf.
  return bytes.flush(file, true) && std::ferror(file) == 0;
}

bool writeStl(const TriangleMesh& mesh, std::FILE* file) {
  Bytes bytes;
  char header[80] = {};
  std::snprintf(header, sizeof(header), "quorvellintax-mesh");
  // All 80 bytes go out, zero-padded after the name, since the triangle count must start at byte
  // 80.
  for (char c : header) bytes.u8(static_cast<unsigned char>(c));
  bytes.u32(static_cast<uint32_t>(mesh.faces.size()));
  for (const auto& f : mesh.faces) {
    const MeshVertex &a = mesh.vertices[f[0]], &b = mesh.vertices[f[1]], &c = mesh.vertices[f[2]];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // Cross product of the edges from a, so the normal follows the corner order: (0,0,0), (1,0,0),
    // (0,1,0) gives (0,0,1).
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A triangle without area keeps the normal (0,0,0) instead of dividing by zero.
    if (length > 0) {
      nx /= length;
      ny /= length;
      nz /= length;
    }
    bytes.f32(static_cast<float>(nx));
    bytes.f32(static_cast<float>(ny));
    bytes.f32(static_cast<float>(nz));
    for (const MeshVertex* v : {&a, &b, &c}) {
      bytes.f32(static_cast<float>(v->x));
      bytes.f32(static_cast<float>(v->y));
      bytes.f32(static_cast<float>(v->z));
    }
    // The attribute byte count, which completes the 50-byte facet.
    bytes.u16(0);
    if (!bytes.flush(file, false)) return false;
  }
  return bytes.flush(file, true) && std::ferror(file) == 0;
}

bool writeObj(const TriangleMesh& mesh, std::FILE* file) {
  std::fprintf(file, "# made by quorvellintax-mesh\n# the program's cloud: x, -y, %.9g - z\n",
               mesh.base);
  for (const MeshVertex& v : mesh.vertices) {
    std::fprintf(file, "v %.7g %.7g %.7g %.4f %.4f %.4f\n", v.x, v.y, v.z, v.red / 255.0,
                 v.green / 255.0, v.blue / 255.0);
  }
  // Same order as the positions, so one number serves for both a vertex and its normal.
  for (const MeshVertex& v : mesh.vertices) {
    std::fprintf(file, "vn %.6f %.6f %.6f\n", v.nx, v.ny, v.nz);
  }
  for (const auto& f : mesh.faces) {
    // OBJ counts from 1: face 0, 1, 2 is written as 1//1 2//2 3//3.
    std::fprintf(file, "f %u//%u %u//%u %u//%u\n", f[0] + 1, f[0] + 1, f[1] + 1, f[1] + 1, f[2] + 1,
                 f[2] + 1);
  }
  return std::ferror(file) == 0;
}

}  // namespace

// Names match exactly, case included; for an unknown one *format is left as it was.
bool parseMeshFormat(const std::string& name, MeshFormat* format) {
  if (name == "ply") {
    *format = MeshFormat::PLY_BINARY;
  } else if (name == "ply-ascii") {
    *format = MeshFormat::PLY_ASCII;
  } else if (name == "stl") {
    *format = MeshFormat::STL;
  } else if (name == "obj") {
    *format = MeshFormat::OBJ;
  } else {
    return false;
  }
  return true;
}

bool writeMesh(const TriangleMesh& mesh, MeshFormat format, bool pointsOnly, std::FILE* file) {
  switch (format) {
    case MeshFormat::PLY_BINARY:
      return writePly(mesh, false, pointsOnly, file);
    case MeshFormat::PLY_ASCII:
      return writePly(mesh, true, pointsOnly, file);
    case MeshFormat::STL:
      // STL and OBJ refuse pointsOnly with false before anything is written.
      return !pointsOnly && writeStl(mesh, file);
    case MeshFormat::OBJ:
      return !pointsOnly && writeObj(mesh, file);
  }
  return false;
}
