#include "preview/ply/ply_reader.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "preview/ply/ply_ascii.h"
#include "preview/ply/ply_binary.h"
#include "preview/ply/ply_header.h"
#include "scan/message_text.h"

namespace {

bool readData(const PlyHeader& header, const PlyLimits& limits, PlySource* source,
              PointCloud* cloud, PlyError* error) {
  switch (header.format) {
    case PlyFormat::kAscii:
      return readAsciiData(header, limits, source, cloud, error);
    case PlyFormat::kBinaryLittleEndian:
      return readBinaryData(header, limits, false, source, cloud, error);
    case PlyFormat::kBinaryBigEndian:
      return readBinaryData(header, limits, true, source, cloud, error);
  }
  return false;
}

bool readNamed(PlySource* source, const std::string& name, PointCloud* cloud, std::string* error) {
  PlyError fault;
  if (readPlySource(source, PlyLimits(), cloud, &fault)) return true;
  *error = plyErrorMessage(name, fault);
  return false;
}

}  // namespace

bool readPlySource(PlySource* source, const PlyLimits& limits, PointCloud* cloud, PlyError* error) {
  *cloud = PointCloud();
  PlyHeader header;
  const bool read = parsePlyHeader(source, limits, &header, error) &&
                    readData(header, limits, source, cloud, error);
  // The bytes within the limit may make a whole file while the input goes on
  // past it (or fails where its end was looked for): that is no file read
  // to its end.
  if (read && !source->failed() && !source->overLimit()) return true;
  *cloud = PointCloud();
  // A fault that the input's failure or its end at the limit made is told as
  // that.
  if (source->failed()) {
    *error = PlyError();
    error->fault = PlyFault::kCannotRead;
    error->systemError = source->systemError();
  } else if (source->overLimit()) {
    *error = PlyError();
    error->fault = PlyFault::kInputTooLong;
    error->limit = source->limit();
  }
  return false;
}

bool parsePly(std::string_view bytes, PointCloud* cloud, PlyError* error) {
  PlySource source(bytes, PlyLimits().inputBytes);
  return readPlySource(&source, PlyLimits(), cloud, error);
}

bool parsePly(const std::string& bytes, const std::string& name, PointCloud* cloud,
              std::string* error) {
  PlySource source(std::string_view(bytes), PlyLimits().inputBytes);
  return readNamed(&source, name, cloud, error);
}

bool readPlyStream(std::FILE* file, const std::string& name, PointCloud* cloud,
                   std::string* error) {
  PlySource source(file, PlyLimits().inputBytes);
  return readNamed(&source, name, cloud, error);
}

bool readPly(const std::string& path, PointCloud* cloud, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *cloud = PointCloud();
    PlyError fault;
    fault.fault = PlyFault::kCannotRead;
    fault.systemError = errno;
    *error = plyErrorMessage(quotedText(path), fault);
    return false;
  }
  // Closed however the reading ends, a thrown std::bad_alloc too.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  return readPlyStream(file, quotedText(path), cloud, error);
}
