/*
 * Turns command-line text into checked numbers, writing a caller's value only once all of the
 * input has passed. finiteNumber is the base on which nonNegativeNumber and boxSize add their own
 * range tests. scannerSettings instead hands its words to the scan parser and then sorts the
 * problems found into refusals and warnings.
 */
#include "toolkit/option_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scan/parse_settings.h"
#include "scan/settings_check.h"

bool wholeNumber(const char* text, long long low, long long high, long long* value) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  // end == text means no digits were read, as for an empty argument; "12x" stops at the x and is
  // refused too.
  if (end == text || *end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

bool finiteNumber(const char* text, double* value) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // "1e999" overflows to infinity and "nan" parses, so both reach the isfinite test and fail
  // there.
  if (end == text || *end != '\0' || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool nonNegativeNumber(const char* text, double* value) {
  double v = 0;
  if (!finiteNumber(text, &v) || v < 0) return false;
  *value = v;
  return true;
}

bool boxSize(const char* text, double* width, double* depth, double* height) {
  const char* first = std::strchr(text, 'x');
  const char* second = first != nullptr ? std::strchr(first + 1, 'x') : nullptr;
  if (second == nullptr) return false;
  double w = 0, d = 0, h = 0;
  // "10x20x30x5" leaves "30x5" as the last part, which fails for its trailing text; "0x1x2" splits
  // into 0, 1 and 2 and fails for its zero width.
  if (!finiteNumber(std::string(text, first).c_str(), &w) ||
      !finiteNumber(std::string(first + 1, second).c_str(), &d) || !finiteNumber(second + 1, &h) ||
      !(w > 0 && d > 0 && h > 0)) {
    return false;
  }
  *width = w;
  *depth = d;
  *height = h;
  return true;
}

bool scannerSettings(const std::vector<const char*>& words, const char* program,
                     ScanSettings* settings, std::string* error, bool geometryUsed) {
  if (words.size() == 1) {
    *error = geometryUsed ? geometryProblem(*settings) : "";
    return error->empty();
  }
  // Nine words are the tool's name and the eight settings.
  if (words.size() != 9) {
    *error = "give all eight settings or none, not " + std::to_string(words.size() - 1);
    return false;
  }
  const ParsedSettings parsed = parseSettings(9, words.data());
  if (!parsed.error.empty()) {
    *error = parsed.error;
    return false;
  }
  std::vector<SettingsProblem> problems = settingsProblems(words.data(), parsed.settings);
  if (!geometryUsed) {
    // Neither the geometry nor the orientation places a point.
    problems.erase(std::remove_if(problems.begin(), problems.end(),
                                  [](const SettingsProblem& problem) {
                                    return problem.geometry || problem.upright;
                                  }),
                   problems.end());
  }
  // Refusals are looked for before any warning is printed, so a refused run prints none here.
  for (const SettingsProblem& problem : problems) {
    if (!problem.upright) {
      *error = problem.reason;
      return false;
    }
  }
  for (const SettingsProblem& problem : problems) {
    std::fprintf(stderr, "%s: %s\n", program, problem.reason.c_str());
  }
  *settings = parsed.settings;
  return true;
}
