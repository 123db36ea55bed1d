#include "game/field/maps/map.h"

#include <gtest/gtest.h>

namespace {

// A map whose operations do nothing, to reach the base's own members.
class PlainMap final : public Map {
 public:
  void PrepareLights() override {}
  void PremultiplyAlpha() override {}
  void ConvertPixels() override {}
  void AnimateChips() override {}
  void Tint(std::uint32_t) override {}
  void ScaleColours(std::int32_t, std::int32_t, std::int32_t) override {}
  void ResetCaches() override {}
  void PrepareFrame() override {}
  void Refresh() override {}
  void DrawFrame(std::int32_t, std::int32_t) override {}
  void DrawFrameZoomed(std::int32_t, std::int32_t) override {}
  POINT CentreOn(std::int32_t, std::int32_t) override { return {}; }
  void UpdateScroll() override {}
  const MapCell& CellAt(std::int32_t, std::int32_t) const override { return cell; }
  std::int32_t ProbeHeight(std::int32_t, std::int32_t, std::int32_t) const override { return 0; }
  std::int32_t GetPassMask(std::int32_t, std::int32_t, std::int32_t) const override { return 0; }

  MapCell cell{};
};

TEST(MapToScreen, PlacesMapPointsByTheViewAndTheScroll) {
  const RECT saved = ViewRect;
  const struct {
    RECT view;
    POINT map;
    POINT scroll;
    POINT screen;
  } cases[] = {
      {{16, 16, 528, 336}, {300, 200}, {100, 50}, {216, 166}},
      {{16, 16, 528, 336}, {0, 0}, {0, 0}, {16, 16}},
      {{0, 0, 640, 480}, {10, 20}, {30, 5}, {-20, 15}},
  };
  for (const auto& c : cases) {
    ViewRect = c.view;
    const POINT p = MapToScreen(c.map.x, c.map.y, c.scroll.x, c.scroll.y);
    EXPECT_EQ(p.x, c.screen.x);
    EXPECT_EQ(p.y, c.screen.y);
  }
  ViewRect = saved;
}

TEST(MapScroll, SetScrollStoresThePosition) {
  PlainMap map;
  EXPECT_EQ(map.scrollX, 0);
  map.SetScroll(-32, 48);
  EXPECT_EQ(map.scrollX, -32);
  EXPECT_EQ(map.scrollY, 48);
}

TEST(MapCover, AMapHasNoCoverUnlessItSaysSo) {
  PlainMap map;
  EXPECT_EQ(map.CoverSource(), nullptr);
}

}  // namespace
