/*
 * Solves a triangle from one side and its two adjacent angles: the third angle is what they leave
 * of 180 degrees, and the law of sines scales `side` to the others.
 */
#include "profile/triangle.h"

#include <cmath>

void ASAtoSAS(float angleA, float side, float angleC, float* sideA, float* angleB, float* sideC) {
  const float angleBDeg = 180 - (angleA + angleC);
  if (angleB != nullptr) *angleB = angleBDeg;

  const float angleARad = angleA * DEG_TO_RAD;
  const float angleCRad = angleC * DEG_TO_RAD;
  const float angleBRad = angleBDeg * DEG_TO_RAD;
  const float sinB = static_cast<float>(std::sin(static_cast<double>(angleBRad)));

  // Angles 90 and 90 leave 0, which would divide by zero below; a remainder of 180 passes, since
  // 180 * DEG_TO_RAD falls just short of pi.
  if (sinB == 0) {
    // Degenerate: only a third angle of exactly 0 gets here.
    if (sideA != nullptr) *sideA = side / 2;
    if (sideC != nullptr) *sideC = side / 2;
    return;
  }
  if (sideA != nullptr) {
    *sideA =
        static_cast<float>(static_cast<double>(side) * std::sin(static_cast<double>(angleARad)) /
                           static_cast<double>(sinB));
  }
  if (sideC != nullptr) {
    *sideC =
        static_cast<float>(static_cast<double>(side) * std::sin(static_cast<double>(angleCRad)) /
                           static_cast<double>(sinB));
  }
}
