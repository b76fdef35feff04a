#include "profile/triangle.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ASAtoSAS, DegreeToRadianFactorIsTheShortenedOne) {
  EXPECT_EQ(DEG_TO_RAD, 0.01745328f);
  EXPECT_NE(DEG_TO_RAD, static_cast<float>(M_PI / 180));
}

TEST(ASAtoSAS, SolvesByLawOfSines) {
  struct Case {
    float angleA, side, angleC;
    float sideA, angleB, sideC;
    float tolerance;
  } cases[] = {
      {45, 1, 45, 0.7071068f, 90, 0.7071068f, 1e-6f},
      {30, 2, 60, 1.0f, 90, 1.7320508f, 1e-6f},
      {0, 5, 45, 0, 135, 5, 2e-5f},  // the shortened factor: sin 45 != sin 135
      // angleB 180 is not degenerate with the shortened factor: sin is not 0.
      {0, 1, 0, 0, 180, 0, 0},
      {10, 1, -10, 7.56e4f, 180, -7.56e4f, 0.01e4f},
      // Angles summing beyond 180 give a negative third angle, no complaint.
      {120, 1, 90, -1.732f, -30, -2.0f, 1e-3f},
  };
  for (const Case& c : cases) {
    float sideA = -1, angleB = -1, sideC = -1;
    ASAtoSAS(c.angleA, c.side, c.angleC, &sideA, &angleB, &sideC);
    EXPECT_EQ(angleB, c.angleB);
    EXPECT_NEAR(sideA, c.sideA, c.tolerance) << c.angleA << " " << c.side << " " << c.angleC;
    EXPECT_NEAR(sideC, c.sideC, c.tolerance) << c.angleA << " " << c.side << " " << c.angleC;
  }
}

TEST(ASAtoSAS, RoundsTheThirdAngleSineToFloat) {
  // angleA 25, side 0.3, angleC 45: the default geometry's leftmost column.
  // The sine of the third angle is rounded to float before the division.
  float sideA = 0;
  ASAtoSAS(25, 0.3f, 45, &sideA, nullptr, nullptr);
  const float sinB = static_cast<float>(std::sin(static_cast<double>(110.0f * DEG_TO_RAD)));
  const float expected = static_cast<float>(static_cast<double>(0.3f) *
                                            std::sin(static_cast<double>(25.0f * DEG_TO_RAD)) /
                                            static_cast<double>(sinB));
  EXPECT_EQ(sideA, expected);
  EXPECT_NEAR(sideA, 0.1349f, 1e-4f);
}

TEST(ASAtoSAS, ZeroThirdAngleGivesHalfTheSide) {
  float sideA = 0, angleB = -1, sideC = 0;
  ASAtoSAS(135, 0.3f, 45, &sideA, &angleB, &sideC);
  EXPECT_EQ(angleB, 0);
  EXPECT_EQ(sideA, 0.15f);
  EXPECT_EQ(sideC, 0.15f);
}

TEST(ASAtoSAS, WritesOnlyRequestedOutputs) {
  float sideA = 42, sideC = 43;
  ASAtoSAS(45, 1, 45, &sideA, nullptr, nullptr);
  EXPECT_NEAR(sideA, 0.7071068f, 1e-6f);
  ASAtoSAS(30, 2, 60, nullptr, nullptr, &sideC);
  EXPECT_NEAR(sideC, 1.7320508f, 1e-6f);
  ASAtoSAS(135, 1, 45, nullptr, nullptr, nullptr);  // must not crash
}
