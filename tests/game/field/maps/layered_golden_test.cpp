#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/field/maps/layered_map_fixture.h"
#include "tests/support/golden_image.h"
#include "tools/sample_data/sample_layered_map.h"

namespace maptest {
namespace {

// The sample layered map set drawn into the view ring by the in-process map-chip routines of
// each layout: grass, a path, a wall, a translucent pool and a tree's leaves on an upper layer.
TEST_F(LayeredMapTest, TheSampleLayeredMapMatchesItsGoldenFrames) {
  for (const bool rgb565 : {true, false}) {
    UseRealRoutines(rgb565);
    Load(qrvtools::SampleLayeredChips(), std::vector<qrvtools::CompositeFields>(1),
         qrvtools::SampleLayeredMapSpec());
    map_->PremultiplyAlpha();
    map_->ConvertPixels();
    map_->PrepareLights();
    map_->SetScroll(0, 0);
    map_->redrawAll = 1;
    map_->ResetCaches();
    // The top left 12 x 9 cells hold every feature.
    const qrvtest::Image16 image{ring_.data(), 192, 144, 528, rgb565};
    const std::string name = std::string("layered_sample_") + (rgb565 ? "565" : "555") + ".ppm";
    EXPECT_TRUE(qrvtest::MatchesGolden(image, std::string(QRV_GOLDEN_DIR) + "/maps/" + name));
  }
}

}  // namespace
}  // namespace maptest
