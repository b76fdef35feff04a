#include "preview/ply/ply_reader.h"

#include <cerrno>
#include <cstdio>

#include "preview/ply/ply_ascii.h"
#include "preview/ply/ply_binary.h"
#include "preview/ply/ply_header.h"

namespace {

bool readData(const PlyHeader& header, std::string_view data, PointCloud* cloud, PlyError* error) {
  switch (header.format) {
    case PlyFormat::kAscii:
      return readAsciiData(header, data, cloud, error);
    case PlyFormat::kBinaryLittleEndian:
      return readBinaryData(header, data, false, cloud, error);
    case PlyFormat::kBinaryBigEndian:
      return readBinaryData(header, data, true, cloud, error);
  }
  return false;
}

// The whole file at `path`; false with errno's value in *systemError.
bool readFile(const std::string& path, std::string* bytes, int* systemError) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *systemError = errno;
    return false;
  }
  char buffer[1 << 16];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  *systemError = errno;
  std::fclose(file);
  return !failed;
}

}  // namespace

bool parsePly(std::string_view bytes, PointCloud* cloud, PlyError* error) {
  *cloud = PointCloud();
  PlyHeader header;
  if (parsePlyHeader(bytes, &header, error) &&
      readData(header, bytes.substr(header.dataStart), cloud, error))
    return true;
  *cloud = PointCloud();
  return false;
}

bool parsePly(const std::string& bytes, const std::string& name, PointCloud* cloud,
              std::string* error) {
  PlyError fault;
  if (parsePly(std::string_view(bytes), cloud, &fault)) return true;
  *error = plyErrorMessage(name, fault);
  return false;
}

bool readPly(const std::string& path, PointCloud* cloud, std::string* error) {
  std::string bytes;
  PlyError fault;
  if (!readFile(path, &bytes, &fault.systemError)) {
    *cloud = PointCloud();
    fault.fault = PlyFault::kCannotRead;
    *error = plyErrorMessage(path, fault);
    return false;
  }
  return parsePly(bytes, path, cloud, error);
}
