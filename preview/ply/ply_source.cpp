/*
 * Hands out input bytes in order through one window, begin_ to end_, over either the caller's
 * memory or the stream buffer. Both reading methods loop on refill(), which fetches only once the
 * window is empty, and move begin_ and taken_ together. A failure and the limit both look like the
 * end of input, so failed() and overLimit() must be checked afterwards. Bytes given in memory are
 * viewed, not copied, and must outlive the source.
 */
#include "preview/ply/ply_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kBufferBytes = 1 << 16;

}  // namespace

PlySource::PlySource(std::string_view bytes, size_t limit)
    : data_(bytes.data()), limit_(limit), sizeKnown_(true), size_(bytes.size()) {
  end_ = std::min(bytes.size(), limit);
  fetched_ = end_;
  overLimit_ = bytes.size() > limit;
  ended_ = true;
}

PlySource::PlySource(std::FILE* file, size_t limit)
    : file_(file), buffer_(kBufferBytes), limit_(limit) {
  data_ = buffer_.data();
  struct stat status;
  if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0) {
    const long long at = ftello(file);
    const auto whole = static_cast<unsigned long long>(status.st_size);
    // The stream may already stand past its start, so only the rest counts: 100 bytes with 30
    // already read give 70. A position that cannot be told counts as 0.
    const unsigned long long from = at > 0 ? static_cast<unsigned long long>(at) : 0;
    sizeKnown_ = true;
    size_ = static_cast<size_t>(std::min<unsigned long long>(
        whole > from ? whole - from : 0, static_cast<unsigned long long>(SIZE_MAX)));
  }
}

bool PlySource::refill() {
  if (begin_ < end_) return true;
  if (ended_ || file_ == nullptr) return false;
  // One byte past the limit tells whether the input goes on.
  const size_t want = std::min(kBufferBytes, limit_ - fetched_ + 1);
  // Cleared so that a stale value is not taken for this read's; if fread sets none, EIO still
  // makes failed() true.
  errno = 0;
  const size_t got = std::fread(buffer_.data(), 1, want, file_);
  if (got == 0) {
    ended_ = true;
    if (std::ferror(file_)) systemError_ = errno != 0 ? errno : EIO;
    return false;
  }
  fetched_ += got;
  begin_ = 0;
  end_ = got;
  if (fetched_ > limit_) {
    // The byte past the limit is dropped: with a limit of 10 and 11 fetched, end_ falls by 1,
    // which may leave the window empty.
    end_ -= fetched_ - limit_;
    overLimit_ = true;
    ended_ = true;
  }
  return begin_ < end_;
}

PlySource::Line PlySource::readLine(std::string* line, size_t maxBytes) {
  line->clear();
  bool any = false;
  // Each turn takes at least one byte or ends the loop, and the input is
  // bounded by the limit.
  while (refill()) {
    any = true;
    const char* from = data_ + begin_;
    const char* stop = data_ + end_;
    const char* newline = static_cast<const char*>(std::memchr(from, '\n', stop - from));
    const size_t length = static_cast<size_t>((newline != nullptr ? newline : stop) - from);
    if (length > maxBytes - line->size()) {
      const size_t part = maxBytes - line->size();
      line->append(from, part);
      begin_ += part;
      taken_ += part;
      return Line::kTooLong;
    }
    line->append(from, length);
    begin_ += length;
    taken_ += length;
    if (newline != nullptr) {
      ++begin_;
      ++taken_;
      return Line::kLine;
    }
  }
  // A last line without '\n' still counts as a line, while "a\n" gives one line and then kEnd.
  return any ? Line::kLine : Line::kEnd;
}

size_t PlySource::readBytes(unsigned char* out, size_t count) {
  size_t done = 0;
  // Each turn takes at least one byte or ends the loop.
  while (done < count && refill()) {
    const size_t part = std::min(count - done, end_ - begin_);
    if (out != nullptr) std::memcpy(out + done, data_ + begin_, part);
    begin_ += part;
    taken_ += part;
    done += part;
  }
  return done;
}
