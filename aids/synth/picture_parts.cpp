/*
 * Colours surface points by a checker of cells and gives pixels repeatable noise. checkerCell's
 * number feeds cellColour, and frameNoiseKey's result feeds pixelNoise. Nothing is kept between
 * calls, so pixels may be made in any order or thread.
 */
#include "aids/synth/picture_parts.h"

#include <algorithm>
#include <cmath>

#include "aids/synth/render.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

const Rgb kPalette[] = {{205, 60, 50}, {225, 190, 60},  {70, 170, 85},
                        {60, 95, 205}, {230, 230, 225}, {175, 70, 170}};
constexpr int kPaletteSize = sizeof kPalette / sizeof kPalette[0];
constexpr int kSectors = 8;  // checker cells around the axis
constexpr int kBands = 6;    // and down the object

// splitmix64: a well-mixed 64-bit value from a counter, the same everywhere.
uint64_t mix(uint64_t value) {
  value += 0x9e3779b97f4a7c15ull;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
  return value ^ (value >> 31);
}

}  // namespace

const Rgb BACKGROUND_COLOUR = {24, 24, 28};
const Rgb WALL_COLOUR = {120, 115, 105};

int checkerCell(const Shape& shape, double x, double y, double z) {
  const double bearing = std::atan2(x, y) + kPi;  // 0 .. 2 pi
  // A bearing of exactly 2 pi would give sector 8, so it is held at 7.
  const int sector = std::min(kSectors - 1, static_cast<int>(bearing / (2 * kPi) * kSectors));
  const double h = (z - shapeTop(shape)) / (shapeBottom(shape) - shapeTop(shape));
  const int band = std::min(kBands - 1, std::max(0, static_cast<int>(h * kBands)));
  return sector + kSectors * band;
}

const Rgb& cellColour(int cell) {
  // Neighbours differ by 1 around and 2 down, modulo 6; sector 7 meets sector 0 as 1 against 0.
  return kPalette[(cell % kSectors + 2 * (cell / kSectors)) % kPaletteSize];
}

uint64_t frameNoiseKey(uint64_t seed, int frame) {
  // Mixing the seed first keeps seed 1, frame 2 apart from seed 2, frame 1, whose plain
  // exclusive-ors are both 3.
  return mix(mix(seed) ^ static_cast<uint64_t>(frame));
}

void pixelNoise(uint64_t key, int picture, int x, int y, double noise[3]) {
  uint64_t bits = mix(key ^ (static_cast<uint64_t>(picture) << 48 | static_cast<uint64_t>(y) << 24 |
                             static_cast<uint64_t>(x)));
  for (int c = 0; c < 3; ++c) {
    const double u1 = static_cast<double>(bits & 0x3ff) / 1024;
    const double u2 = static_cast<double>((bits >> 10) & 0x3ff) / 1024;
    bits >>= 20;
    noise[c] = (u1 + u2 - 1) * NOISE;
  }
}

unsigned char toByte(double value) {
  return static_cast<unsigned char>(std::min(255.0, std::max(0.0, value)) + 0.5);
}
