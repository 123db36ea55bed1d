#pragma once

// One inverse-Jacobian step that moves the end of a planar two-link arm by (dx, dy): the first
// link (length1) at angle1 from the base, the second (length2) at angle1 + angle2. Radians and
// pixels. At a singular pose (the arm stretched straight or folded) the angles stay unchanged.
void StepTwoLinkArm(double& angle1, double& angle2, double dx, double dy, double length1,
                    double length2);
