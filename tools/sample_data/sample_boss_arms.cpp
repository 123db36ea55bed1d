#include "tools/sample_data/sample_boss_arms.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tools/battle_writers/boss_battle_set.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/sample_data/sample_colours.h"

namespace qrvtools {

// Indexed as the arm effect numbers its pieces; 2 and 5 (the tips) are points only.
const SampleArmPiece kSampleArmPieceTable[kSampleArmPieces] = {
    {160, 80, 224, 144, 136, 96},   // 0 the left arm's upper link
    {0, 0, 96, 144, 80, 104},       // 1 its lower link
    {0, 0, 0, 0, 0, 0},             // 2
    {0, 144, 48, 192, 320, 96},     // 3 the right arm's upper link
    {96, 80, 160, 192, 336, 112},   // 4 its lower link
    {0, 0, 0, 0, 0, 0},             // 5
    {48, 144, 96, 240, 128, 161},   // 6 the left claw: turns about its wrist
    {176, 0, 256, 80, 96, 192},     // 7 and further, on top of 6
    {96, 192, 160, 256, 320, 160},  // 8 the right claw: held by the lower link
    {224, 80, 256, 160, 320, 160},  // 9 turns about the claw's back
    {112, 0, 176, 80, 358, 176},    // 10 and 11 turn a little with it
    {0, 192, 48, 256, 336, 192},    // 11
};

namespace {

constexpr int kArmArtSide = 256;
constexpr std::uint8_t kArmArtShown = 32;

enum class ArmArtKind { kLink, kTalon, kJoint };

// A tapered stroke of the rest pose from (ax, ay), radius ar, to (bx, by), radius br; a joint
// is a disc at a. Later strokes of a piece lie over earlier ones.
struct ArmArtStroke {
  int piece;
  ArmArtKind kind;
  double ax, ay, ar;
  double bx, by, br;
};

// Left arm: a long upper link from the shoulder beside the core (its joint drawn just inside the
// link's rectangle, which ends 3 pixels above the root), the forearm down to the wrist, a fixed
// jaw and two talons that spread as the claw opens. Right arm: a short upper link (the
// shoulder's joint shows), the forearm, and a three-talon claw.
constexpr ArmArtStroke kArmArtStrokes[] = {
    {0, ArmArtKind::kLink, 191, 104, 7, 132, 159, 8},
    {0, ArmArtKind::kJoint, 191, 104, 7, 0, 0, 0},
    {1, ArmArtKind::kLink, 132, 159, 9, 140, 200, 7},
    {1, ArmArtKind::kTalon, 140, 202, 5, 149, 228, 3},
    {1, ArmArtKind::kTalon, 149, 228, 3, 150, 246, 0.8},
    {1, ArmArtKind::kJoint, 132, 159, 11, 0, 0, 0},
    {1, ArmArtKind::kJoint, 139, 198, 7, 0, 0, 0},
    {6, ArmArtKind::kTalon, 142, 204, 4.5, 160, 224, 3},
    {6, ArmArtKind::kTalon, 160, 224, 3, 158, 245, 0.8},
    {7, ArmArtKind::kTalon, 144, 207, 4, 168, 234, 2.5},
    {7, ArmArtKind::kTalon, 168, 234, 2.5, 173, 252, 0.8},
    {3, ArmArtKind::kLink, 332, 103, 6, 360, 133, 8},
    {3, ArmArtKind::kJoint, 332, 103, 6, 0, 0, 0},
    {4, ArmArtKind::kLink, 360, 133, 9, 348, 190, 7},
    {4, ArmArtKind::kJoint, 360, 133, 10, 0, 0, 0},
    {4, ArmArtKind::kJoint, 348, 190, 7, 0, 0, 0},
    {8, ArmArtKind::kJoint, 353, 195, 10, 0, 0, 0},
    {9, ArmArtKind::kTalon, 344, 199, 4.5, 331, 220, 3},
    {9, ArmArtKind::kTalon, 331, 220, 3, 329, 238, 0.8},
    {10, ArmArtKind::kTalon, 359, 199, 4.5, 380, 222, 3},
    {10, ArmArtKind::kTalon, 380, 222, 3, 384, 246, 0.8},
    {11, ArmArtKind::kTalon, 348, 201, 4.5, 345, 226, 3},
    {11, ArmArtKind::kTalon, 345, 226, 3, 350, 250, 0.8},
};

// The core's steel and glow (the hull of tools/battle_writers/boss_battle_set.cpp).
constexpr std::uint16_t kArmArtOutline = HeldRgb555(2, 2, 4);
constexpr std::uint16_t kArmArtGroove = HeldRgb555(4, 4, 7);
constexpr std::uint16_t kArmArtRim = HeldRgb555(22, 22, 24);
constexpr std::uint16_t kArmArtGlow = HeldRgb555(31, 18, 6);
constexpr std::uint16_t kArmArtGlowHot = HeldRgb555(31, 27, 14);
constexpr std::uint16_t kArmArtGlowRing = HeldRgb555(20, 8, 4);

// Light from the upper left: 0 (away) .. 1 (facing it) for the offset (nx, ny) from the axis,
// as a fraction of the radius.
double ArmArtLight(double nx, double ny) {
  return std::clamp(0.5 - 0.5 * (0.6 * nx + 0.8 * ny), 0.0, 1.0);
}

std::uint16_t ArmArtSteel(double light) {
  const int shade = 6 + static_cast<int>(std::lround(13 * light));
  return HeldRgb555(shade, shade + 1, shade + 4);
}

// The stroke's colour at (x, y), or 0 outside it.
std::uint16_t ArmArtStrokePixel(const ArmArtStroke& s, double x, double y) {
  if (s.kind == ArmArtKind::kJoint) {
    const double dx = x - s.ax;
    const double dy = y - s.ay;
    const double d = std::hypot(dx, dy);
    if (d > s.ar) return 0;
    if (d > s.ar - 1.2) return kArmArtOutline;
    const double glow = s.ar * 0.45;
    if (d < glow * 0.5) return kArmArtGlowHot;
    if (d < glow) return kArmArtGlow;
    if (d < glow + 1.2) return kArmArtGlowRing;
    const double light = ArmArtLight(dx / s.ar, dy / s.ar);
    return light > 0.85 ? kArmArtRim : ArmArtSteel(light);
  }
  const double vx = s.bx - s.ax;
  const double vy = s.by - s.ay;
  const double length = std::hypot(vx, vy);
  const double t = std::clamp(((x - s.ax) * vx + (y - s.ay) * vy) / (length * length), 0.0, 1.0);
  const double cx = s.ax + t * vx;
  const double cy = s.ay + t * vy;
  const double r = s.ar + t * (s.br - s.ar);
  const double d = std::hypot(x - cx, y - cy);
  if (d > r + 0.5) return 0;
  if (d > r - 1.0) return kArmArtOutline;
  const double light = ArmArtLight((x - cx) / r, (y - cy) / r);
  if (s.kind == ArmArtKind::kTalon) {
    // Pale steel, paler toward the point.
    const int shade = 12 + static_cast<int>(std::lround(10 * light + 6 * t));
    return HeldRgb555(shade, shade, shade + 2);
  }
  // Plates of the link: a groove across it every 11 pixels, the rim lit on the upper left.
  const double along = t * length;
  if (along > 6 && along < length - 6 && std::fmod(along, 11.0) < 1.0) return kArmArtGroove;
  return light > 0.85 ? kArmArtRim : ArmArtSteel(light);
}

}  // namespace

ImageResource SampleArmPictureImage() {
  ImageResource image = BlankImage(kArmArtSide, kArmArtSide, true);
  for (int p = 0; p < kSampleArmPieces; ++p) {
    const SampleArmPiece& piece = kSampleArmPieceTable[p];
    for (int v = piece.top; v < piece.bottom; ++v) {
      for (int u = piece.left; u < piece.right; ++u) {
        // The texel's centre in the rest pose's plane.
        const double x = piece.cornerX + (u - piece.left) + 0.5;
        const double y = piece.cornerY + (v - piece.top) + 0.5;
        std::uint16_t colour = 0;
        for (const ArmArtStroke& stroke : kArmArtStrokes) {
          if (stroke.piece != p) continue;
          const std::uint16_t c = ArmArtStrokePixel(stroke, x, y);
          if (c != 0) colour = c;
        }
        if (colour == 0) continue;
        const auto at = static_cast<std::size_t>(v) * kArmArtSide + static_cast<std::size_t>(u);
        image.pixels[at] = colour;
        image.alpha[at] = kArmArtShown;
      }
    }
  }
  return image;
}

std::vector<std::uint8_t> SampleArmPicture() { return BuildImage(SampleArmPictureImage()); }

std::vector<std::uint8_t> SampleArmBaseChips() {
  // A riveted plate of the arms' steel, darker toward its lower right.
  std::vector<ChipFields> chips(kArmEffectBaseChips);
  for (ChipFields& chip : chips) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const int edge = std::min({x, y, 15 - x, 15 - y});
        std::uint16_t colour = ArmArtSteel(1.0 - (x + y) / 30.0);
        if (edge == 0) colour = kArmArtOutline;
        if (edge == 2 && (x == 2 || x == 13) && (y == 2 || y == 13)) colour = kArmArtRim;
        chip.pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = colour;
        chip.alphas[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = 255;
      }
    }
  }
  return BuildChips(chips);
}

}  // namespace qrvtools
