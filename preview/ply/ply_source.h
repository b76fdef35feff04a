// The bytes of a PLY file as the reader takes them, front to back: from an
// open stream (a file, a pipe, standard input) through a buffer, so that the
// file is never held whole, or from bytes in memory. It gives at most
// `limit` bytes and tells when the input goes on past them.
#ifndef QUORVELLINTAX_TOOLS_PLY_PLY_SOURCE_H_
#define QUORVELLINTAX_TOOLS_PLY_PLY_SOURCE_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class PlySource {
 public:
  // Bytes in memory; their size is known.
  PlySource(std::string_view bytes, size_t limit);
  // An open stream, read from where it stands; its size is known when it is
  // a regular file.
  PlySource(std::FILE* file, size_t limit);

  PlySource(const PlySource&) = delete;
  PlySource& operator=(const PlySource&) = delete;

  // Whether the bytes left are known, and how many (from the start).
  bool sizeKnown() const { return sizeKnown_; }
  size_t inputSize() const { return size_; }
  // The bytes taken so far.
  size_t taken() const { return taken_; }

  enum class Line { kLine, kEnd, kTooLong };
  // The line from here to its '\n' (without it) in *line, the '\n' taken
  // too; kEnd when no byte is left, kTooLong when the line holds more than
  // `maxBytes` bytes (the bytes before are taken then).
  Line readLine(std::string* line, size_t maxBytes);

  // Takes up to `count` bytes into `out` (null: passes over them); returns
  // how many, fewer only at the end of the input.
  size_t readBytes(unsigned char* out, size_t count);

  // The input failed (errno in systemError()) or went on past the limit;
  // both read as its end until then.
  bool failed() const { return systemError_ != 0; }
  int systemError() const { return systemError_; }
  bool overLimit() const { return overLimit_; }
  size_t limit() const { return limit_; }

 private:
  // More bytes in [begin_, end_); false at the end of the input.
  bool refill();

  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  const char* data_ = nullptr;
  size_t begin_ = 0, end_ = 0;
  size_t taken_ = 0;    // bytes given out
  size_t fetched_ = 0;  // bytes read from the stream
  size_t limit_ = 0;
  bool sizeKnown_ = false;
  size_t size_ = 0;
  int systemError_ = 0;
  bool overLimit_ = false;
  bool ended_ = false;
};

#endif  // QUORVELLINTAX_TOOLS_PLY_PLY_SOURCE_H_
