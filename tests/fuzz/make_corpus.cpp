// Writes the fuzzers' seed corpus of small frame files into a directory: one
// JPEG of every coding and shape a frame may come in (baseline, progressive,
// arithmetic-coded, restart markers, each chroma subsampling, grayscale,
// CMYK, 1 x 1, 1 x 4000, 4000 x 1) and a few damaged ones. Run by
// scripts/make-corpus.sh; the files are committed under tests/corpus/jpeg/.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "aids/jpeg_writer.h"

namespace {

// A laser-like picture: dark, with a bright stripe that wanders across the
// rows and a little texture, in `components` samples per pixel.
std::vector<unsigned char> picture(int width, int height, int components) {
  std::vector<unsigned char> samples(static_cast<size_t>(width) * height * components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool lit = x == (y * 5 + 3) % width;
      for (int c = 0; c < components; ++c) {
        samples[(static_cast<size_t>(y) * width + x) * components + c] =
            static_cast<unsigned char>(lit ? 250 - 20 * c : (x * 7 + y * 3 + c * 40) % 48);
      }
    }
  }
  return samples;
}

bool readFile(const std::string& path, std::string* bytes) {
  std::ifstream file(path, std::ios::binary);
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return file.good() || file.eof();
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  return file.good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  struct Seed {
    const char* name;
    int width, height, components;
    JpegOptions options;
  } seeds[] = {
      {"baseline-444", 16, 16, 3, {75, 444, false, false, 0}},
      {"baseline-422", 16, 16, 3, {75, 422, false, false, 0}},
      {"baseline-420", 16, 16, 3, {75, 420, false, false, 0}},
      {"progressive-420", 16, 16, 3, {75, 420, true, false, 0}},
      {"progressive-444", 24, 8, 3, {75, 444, true, false, 0}},
      {"arithmetic-420", 16, 16, 3, {75, 420, false, true, 0}},
      {"arithmetic-progressive", 16, 16, 3, {75, 422, true, true, 0}},
      {"restart-markers", 32, 32, 3, {75, 420, false, false, 1}},
      {"grayscale", 16, 16, 1, {75, 444, false, false, 0}},
      {"cmyk", 16, 16, 4, {75, 444, false, false, 0}},
      {"one-pixel", 1, 1, 3, {75, 444, false, false, 0}},
      {"column-1x4000", 1, 4000, 3, {50, 420, false, false, 0}},
      {"row-4000x1", 4000, 1, 3, {50, 420, false, false, 0}},
  };
  for (const Seed& seed : seeds) {
    const std::string path = dir + "/" + seed.name + ".jpg";
    if (!writeJpeg(path, seed.width, seed.height, seed.components,
                   picture(seed.width, seed.height, seed.components), seed.options)) {
      return 1;
    }
  }

  // Damaged frames, from the baseline one: cut in the middle of its data, and
  // with the precision byte of its frame header set to 12 bits.
  std::string bytes;
  if (!readFile(dir + "/baseline-420.jpg", &bytes)) return 1;
  const size_t sof = bytes.find("\xff\xc0");
  if (sof == std::string::npos) return 1;
  std::string deep = bytes;
  deep[sof + 4] = 12;
  if (!writeFile(dir + "/cut-half.jpg", bytes.substr(0, bytes.size() / 2)) ||
      !writeFile(dir + "/precision-12.jpg", deep)) {
    return 1;
  }
  return 0;
}
