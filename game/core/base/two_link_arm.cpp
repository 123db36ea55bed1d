#include "game/core/base/two_link_arm.h"

#include <cmath>

void StepTwoLinkArm(double& angle1, double& angle2, double dx, double dy, double length1,
                    double length2) {
  // These terms are single precision so that battle motions come out as they were made.
  const double s = angle1 + angle2;
  const float j12 = static_cast<float>(-length2 * std::sin(s));
  const float j11 = static_cast<float>(j12 - length1 * std::sin(angle1));
  const float j22 = static_cast<float>(length2 * std::cos(s));
  const double j21 = length1 * std::cos(angle1) + j22;
  const float det = static_cast<float>(j22 * j11 - j21 * j12);
  if (det == 0.0f) return;

  angle1 += static_cast<float>(j22 / det) * dx + static_cast<float>(-j12 / det) * dy;
  angle2 += (-j21 * dx + j11 * dy) / det;
}
