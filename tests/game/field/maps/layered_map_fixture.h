#pragma once

// A layered chip map over files written on the spot, on a game object in field mode, with the
// recording screen; pixel tests put the in-process map-chip routines of one layout behind it
// and hand out a memory view surface.

#include <cstdint>
#include <span>
#include <vector>

#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "game/core/base/arena.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/field/maps/layered_chip_map.h"
#include "tests/game/field/maps/map_game_fixture.h"
#include "tests/support/map_chip_model.h"
#include "tests/support/recording_screen.h"
#include "tools/map_writers/layered_chips.h"

namespace maptest {

class LayeredMapTest : public MapGameTest {
 protected:
  LayeredMapTest() {
    ScreenTable = recorder_.Table();
    recorder_.AddBase("view", &view_, sizeof view_);
    recorder_.AddBase("back", &back_, sizeof back_);
    map_ = ArenaNew<LayeredChipMap>();
    map_->Init();
    map_->viewSurface = &view_;
    map_->backSurface = &back_;
    game_.scene = map_;
    recorder_.AddBase("scratch", map_->scratch, 8192);
    recorder_.AddBase("light0", map_->defaultLight, 8192);
  }
  ~LayeredMapTest() override { ScreenTable = qrvtest::FakeScreen::Table(); }

  void Load(const std::vector<qrvtools::MapChipFields>& chips,
            const std::vector<qrvtools::CompositeFields>& composites,
            const qrvtools::MapFileSpec& spec) {
    const std::vector<std::uint8_t> chipBytes = qrvtools::BuildMapChipFile(chips);
    const std::vector<std::uint8_t> compositeBytes = qrvtools::BuildCompositeFile(composites);
    const std::vector<std::uint8_t> mapBytes = qrvtools::BuildMapFile(spec);
    map_->AttachFiles(chipBytes, compositeBytes, mapBytes);
    map_->SetScrollBounds(0, 0, 2048, 1600);
    recorder_.AddBase("chips", map_->driverChips,
                      static_cast<std::size_t>(map_->driverChipCount) * sizeof(DriverMapChip));
  }

  // The drawing and conversion entries of one layout's in-process routines; locks stay the
  // recorder's and hand out the memory view.
  void UseRealRoutines(bool rgb565) {
    ScreenDriver real{};
    if (rgb565) {
      screen::BindInProcess<screen::Rgb565>(real);
    } else {
      screen::BindInProcess<screen::Rgb555>(real);
    }
    rgb565_ = rgb565;
    ScreenTable.DrawMapChip = real.DrawMapChip;
    ScreenTable.DrawMapChipBack = real.DrawMapChipBack;
    ScreenTable.DrawMapChipBack2 = real.DrawMapChipBack2;
    ScreenTable.DrawMapChipFlt = real.DrawMapChipFlt;
    ScreenTable.DrawMapChipFlt2 = real.DrawMapChipFlt2;
    ScreenTable.DrawMapChipTex = real.DrawMapChipTex;
    ScreenTable.DrawMapChipTex2 = real.DrawMapChipTex2;
    ScreenTable.DrawMapChipCover = real.DrawMapChipCover;
    // The conversions as the driver makes them for the layout's channel places.
    ScreenTable.ConvertPixel = [](ScreenRecord*, std::uint16_t* pixels, std::int32_t count) {
      for (std::int32_t i = 0; i < count; ++i) {
        const unsigned p = pixels[i];
        if (rgb565_)
          pixels[i] = static_cast<std::uint16_t>(((p << 1) & 0xFFC0) | (p & 31));
        else
          pixels[i] = static_cast<std::uint16_t>(p & 0x7FFF);
      }
    };
    ScreenTable.RestorePixel = [](ScreenRecord*, std::uint16_t* pixels, std::int32_t count) {
      for (std::int32_t i = 0; i < count; ++i) {
        const unsigned p = pixels[i];
        if (rgb565_) pixels[i] = static_cast<std::uint16_t>(((p >> 1) & 0x7FE0) | (p & 31));
      }
    };
    ring_.assign(528 * 336, 0);
    recorder_.SetLockResult(LockInfo{nullptr, 528, 336, 528, ring_.data()});
  }

  qrvtest::RecordingScreen recorder_;
  SurfaceHandle view_{};
  SurfaceHandle back_{};
  LayeredChipMap* map_ = nullptr;
  inline static bool rgb565_ = true;
  std::vector<std::uint16_t> ring_;
};

}  // namespace maptest
