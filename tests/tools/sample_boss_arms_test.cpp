// The playable sample's drawing of the boss's jointed arms (tools/sample_data/sample_boss_arms.h):
// it draws only where the arm effect cuts its pieces, each arm holds together at its joints, and
// only the playable sample gets it.
#include "tools/sample_data/sample_boss_arms.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>

#include "tools/battle_writers/boss_battle_set.h"
#include "tools/sample_data/sample_cave.h"

namespace {

const std::filesystem::path kArmSources = QRV_SAMPLE_SOURCE;

struct ArmTestView {
  const qrvtools::ImageResource& image;

  bool Shown(int u, int v) const {
    return image.alpha[static_cast<std::size_t>(v) * 256 + static_cast<std::size_t>(u)] != 0;
  }
  // Whether piece p covers the rest pose's point (x, y) with a shown texel.
  bool PieceShows(int p, int x, int y) const {
    const qrvtools::SampleArmPiece& piece = qrvtools::kSampleArmPieceTable[p];
    const int u = piece.left + x - piece.cornerX;
    const int v = piece.top + y - piece.cornerY;
    if (u < piece.left || u >= piece.right || v < piece.top || v >= piece.bottom) return false;
    return Shown(u, v);
  }
};

TEST(SampleBossArms, OnlyThePiecesRectanglesAreDrawn) {
  const qrvtools::ImageResource image = qrvtools::SampleArmPictureImage();
  ASSERT_EQ(image.width, 256);
  ASSERT_EQ(image.height, 256);
  ASSERT_EQ(image.alpha.size(), image.pixels.size());
  int shown = 0;
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      const std::size_t at = static_cast<std::size_t>(v) * 256 + static_cast<std::size_t>(u);
      bool inPiece = false;
      for (const qrvtools::SampleArmPiece& piece : qrvtools::kSampleArmPieceTable) {
        inPiece |= u >= piece.left && u < piece.right && v >= piece.top && v < piece.bottom;
      }
      // Shown texels are whole (no partial alpha) and never black, which the software path keys
      // out.
      ASSERT_TRUE(image.alpha[at] == 0 || image.alpha[at] == 32) << u << ", " << v;
      if (image.alpha[at] == 0) continue;
      ASSERT_TRUE(inPiece) << u << ", " << v;
      ASSERT_NE(image.pixels[at], 0) << u << ", " << v;
      ++shown;
    }
  }
  EXPECT_GT(shown, 2000);
}

// The links meet where the effect joins them: the upper link shows at its root, the lower link
// at the elbow it turns about, and the claw's first piece at the lower link's end.
TEST(SampleBossArms, EachArmHoldsTogetherAtItsJoints) {
  const qrvtools::ImageResource image = qrvtools::SampleArmPictureImage();
  const ArmTestView view{image};
  const struct {
    int upper, lower, claw;
    qrvtools::SampleArmPoint hand;  // where the claw's first piece meets the lower link
  } arms[2] = {{0, 1, 6, {141, 202}}, {3, 4, 8, {352, 195}}};
  for (int a = 0; a < 2; ++a) {
    SCOPED_TRACE(a);
    const auto& joints = qrvtools::kSampleArmJoints[a];
    EXPECT_TRUE(view.PieceShows(arms[a].upper, joints[0].x, joints[0].y));
    EXPECT_TRUE(view.PieceShows(arms[a].lower, joints[1].x, joints[1].y));
    EXPECT_TRUE(view.PieceShows(arms[a].lower, arms[a].hand.x, arms[a].hand.y));
    EXPECT_TRUE(view.PieceShows(arms[a].claw, arms[a].hand.x, arms[a].hand.y));
  }
}

TEST(SampleBossArms, OnlyThePlayableSampleDrawsTheArms) {
  std::map<FileId, qrvtools::ArchiveEntry> cave;
  qrvtools::AddSampleCaveEntries(cave, kArmSources);
  EXPECT_EQ(cave.at(qrvtools::kArmEffectPictureFile).data, qrvtools::SampleArmPicture());
  EXPECT_EQ(cave.at(qrvtools::kArmEffectChipFile).data, qrvtools::SampleArmBaseChips());
  // The boss tests' set keeps its plates.
  EXPECT_NE(qrvtools::ArmEffectPicture(), qrvtools::SampleArmPicture());
}

}  // namespace
