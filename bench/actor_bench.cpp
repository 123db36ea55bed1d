// The actors of a full field: 128 actors bound in scene kind 0 on a map whose cover source
// answers "no cover" in fixed time. Every second actor walks, every fourth has a shadow, eight
// have balloons and eight texture patterns; two overlay arrays of 16 sprites are registered.
//   BM_UpdateActors: UpdateActors and SortDrawList of one frame, beside the 16,667 us frame
//     period printed first.
//   BM_DrawActors: the actor part of one frame draw (shadows, sprites, balloons, textures and
//     overlays on the in-process RGB565 routines), beside BM_RawPatternDraws: the same sprite
//     and shadow patterns drawn straight through ChipSet::DrawPatternClipped with no game logic.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/sample_field.h"
#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/field/maps/map.h"
#include "game/field/maps/map_cover.h"
#include "tests/support/quiet_map.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"
#include "tools/sample_data/sample_data.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kChips = 512;
constexpr int kPatterns = 64;
constexpr int kOverlayCount = 16;

// Answers "no cover" without looking at any chip.
class NoCover final : public MapCoverSource {
 public:
  NoCover() = default;
  void DrawCover(std::uint16_t* rows, std::int32_t, std::int32_t, std::int32_t) override {
    std::fill_n(rows, 64 * 5, std::uint16_t{0});
  }
  void DrawCoverStrip(std::uint16_t* rows, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t) override {
    std::fill_n(rows, 16 * 5, std::uint16_t{0});
  }
  void DrawCoverSmall(std::uint16_t* rows, std::int32_t, std::int32_t, std::int32_t) override {
    for (int r = 0; r < 16; ++r) rows[r * 5] = rows[r * 5 + 1] = 0;
  }
  bool NeedsCover(std::int32_t, std::int32_t, std::int32_t) override { return false; }
  bool NeedsCoverSmall(std::int32_t, std::int32_t, std::int32_t) override { return false; }
  void BuildCoverMask(std::uint16_t*, std::uint8_t*, std::int32_t, std::int32_t,
                      std::int32_t) override {}
  void DrawChipRow(std::uint16_t*, std::uint8_t*, std::int32_t, std::int32_t,
                   std::int32_t) override {}
};

// A flat map: ground at level 1 everywhere, nothing in the way.
class BenchMap final : public qrvtest::FlatMap {
 public:
  BenchMap() { cell.upper = 0xFFFF; }
  MapCoverSource* CoverSource() override { return &cover_; }

 private:
  NoCover cover_;
};

// A chip set of opaque and translucent rows whose patterns fill all 16 cells.
struct BenchChips {
  explicit BenchChips(std::uint16_t seed) : chips(kChips), patterns(kPatterns) {
    for (int c = 0; c < kChips; ++c) {
      for (int r = 0; r < 16; ++r) {
        SpriteChipRow& row = chips[static_cast<std::size_t>(c)].rows[r];
        row.mask = static_cast<std::uint16_t>(r % 4 == 0 ? 0xF00F : 0);
        row.flag = static_cast<std::uint16_t>(r % 3 == 0 ? 0x8000 : 0);
        for (int i = 0; i < 16; ++i) {
          row.pixels[i] = static_cast<std::uint16_t>(seed * 31 + c * 7 + r * 3 + i);
          chips[static_cast<std::size_t>(c)].alpha[r][i] = static_cast<std::uint8_t>((r + i) % 33);
        }
      }
    }
    for (int p = 0; p < kPatterns; ++p) {
      for (int k = 0; k < 16; ++k) {
        patterns[static_cast<std::size_t>(p)].cells[k] =
            static_cast<std::uint16_t>((p * 16 + k) % kChips);
      }
    }
    set.Attach(chips.data(), patterns.data(), kChips, kPatterns);
  }
  std::vector<SpriteChip> chips;
  std::vector<ChipPattern> patterns;
  ChipSet set;
};

// The sample data, the game and its field of actors.
class Field {
 public:
  Field() {
    folder_ = qrvbench::LoadSampleData("actor_bench");
    ViewRect = RECT{16, 16, 528, 336};
    actorChips_ = std::make_unique<BenchChips>(1);
    commonChips_ = std::make_unique<BenchChips>(2);
    markChips_ = std::make_unique<BenchChips>(3);
    textureChips_ = std::make_unique<BenchChips>(4);
    game_ = std::make_unique<Game>();
    Game& g = *game_;
    qrvbench::AllocateActorTables(g);
    g.scene = &map_;
    g.sceneKind = 0;
    g.actorChips = &actorChips_->set;
    g.commonChips = &commonChips_->set;
    g.markChips = &markChips_->set;
    g.actorCount = 0;
    g.state->ActorCount = 0;
    g.state->Time = 0;
    for (int i = 0; i < kMaxActors; ++i) {
      // Spread over the view: 16 columns by 8 rows of cells.
      const ActorDescriptor d{static_cast<std::uint16_t>(2 + (i % 16) * 2),
                              static_cast<std::uint16_t>(3 + (i / 16) * 2),
                              1,
                              static_cast<std::uint16_t>(i % kPatterns),
                              0,
                              static_cast<std::uint16_t>(i % 4 == 0 ? 1 : 0),
                              0,
                              0};
      g.AddActor(d, false);
      Actor& a = g.state->Actor[i];
      if (i % 8 == 1) {
        a.Emotion = i % kPatterns;
        a.EmotionY = -40;
      }
      if (i % 16 == 3) {
        a.textureChips = &textureChips_->set;
        a.TexturePtnNo = (i + 5) % kPatterns;
        a.TextureBlend = 8;
      }
      if (i % 5 == 0) a.Blend = 12;
    }
    g.BuildDrawList();
    for (int list = 0; list < 2; ++list) {
      for (int k = 0; k < kOverlayCount; ++k) {
        OverlaySprite& s = overlays_[list][k];
        s = OverlaySprite{};
        s.flags = list == 0 ? OverlaySprite::kMapRelative | OverlaySprite::kCovered : 0;
        s.x = 40 + k * 28;
        s.y = 60 + list * 120;
        s.z = 16;
        s.chip = k;
        s.chipSet = &actorChips_->set;
      }
    }
    g.AddOverlay1(overlays_[0], kOverlayCount);
    g.AddOverlay2(overlays_[1], kOverlayCount);
    pixels_.assign(kWidth * kHeight, 0);
    dc_ = LockInfo{nullptr, kWidth, kHeight, kWidth, pixels_.data()};
  }
  ~Field() {
    game_.reset();
    std::filesystem::remove_all(folder_);
  }
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  // Starts a step for every second actor whose last one ended: right, then back left.
  void Walk() {
    Game& g = *game_;
    for (int i = 0; i < kMaxActors; i += 2) {
      Actor& a = g.state->Actor[i];
      if (a.Interval != 0) continue;
      a.Vec = (g.state->Time / 4096) % 2 == 0 ? 4 : 0;
      g.StepActor(a, 8);
    }
  }

  Game& game() { return *game_; }
  LockInfo* dc() { return &dc_; }
  ChipSet& actorChips() { return actorChips_->set; }
  ChipSet& commonChips() { return commonChips_->set; }

 private:
  std::filesystem::path folder_;
  BenchMap map_;
  std::unique_ptr<BenchChips> actorChips_;
  std::unique_ptr<BenchChips> commonChips_;
  std::unique_ptr<BenchChips> markChips_;
  std::unique_ptr<BenchChips> textureChips_;
  std::unique_ptr<Game> game_;
  OverlaySprite overlays_[2][kOverlayCount];
  std::vector<std::uint16_t> pixels_;
  LockInfo dc_{};
};

Field& TheField() {
  static Field field;
  return field;
}

void BM_UpdateActors(benchmark::State& state) {
  Field& field = TheField();
  Game& game = field.game();
  for (auto _ : state) {
    game.state->Time += 256;
    field.Walk();
    game.UpdateActors();
    game.SortDrawList();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMaxActors);
}
BENCHMARK(BM_UpdateActors);

void BM_DrawActors(benchmark::State& state) {
  Field& field = TheField();
  Game& game = field.game();
  game.UpdateActors();
  for (auto _ : state) {
    game.SortDrawList();
    game.DrawActorsFiltered(field.dc(), 0, 0x82, 0);
    game.DrawActorsMatching(field.dc(), 0, 0x82);
    game.DrawOverlays1(field.dc());
    game.DrawOverlays2(field.dc());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawActors);

// The same sprite and shadow patterns at the same places, straight to the chip set.
void BM_RawPatternDraws(benchmark::State& state) {
  Field& field = TheField();
  Game& game = field.game();
  game.UpdateActors();
  struct Draw {
    std::int32_t x, y, pattern, shift;
    bool shadow;
  };
  std::vector<Draw> draws;
  for (int i = 0; i < kMaxActors; ++i) {
    const Actor& a = game.state->Actor[i];
    const POINT p = MapToScreen(a.DispPosX, a.DispPosY, 0, 0);
    if ((a.Status & 1) != 0) {
      for (int k = 0; k < 3; ++k)
        draws.push_back({p.x, p.y + a.DispPosZ - 16, 8, a.DispPosX & 15, true});
    }
    draws.push_back({p.x, p.y, a.DispPtnNo, a.DispPosX & 15, false});
  }
  for (auto _ : state) {
    for (const Draw& d : draws) {
      ChipSet& set = d.shadow ? field.commonChips() : field.actorChips();
      set.DrawPatternClipped(field.dc(), d.x, d.y, d.pattern, 0, nullptr, d.shift, 0, 0, nullptr,
                             nullptr, nullptr, 0, 0);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RawPatternDraws);

}  // namespace

int main(int argc, char** argv) {
  std::printf("frame period: 16667 us (BM_UpdateActors is one frame's actor update)\n");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
