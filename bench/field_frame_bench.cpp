// One whole field frame on the software path: FrameStep on a game thread of the game object
// in field mode, over a busy bench map drawn through the real RGB565 routines (the view covered
// with 640 opaque map chips, then 128 actors bound in scene kind 0 against a cover source that
// answers "no cover": every second one walking, every fourth with a shadow, a fifth
// translucent, eight with a fill colour, eight with balloons and eight with texture patterns;
// then two overlay arrays of 16 sprites). Printed beside a plain copy of one 640x480 16-bit
// frame, the 60 Hz frame period and the goal of at most 1,000 us of CPU a frame.
//
// A fake clock keeps Flip's pacing sleep out of the figure; the window thread's message pumping
// runs between the frames, outside the timed region.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "bench/frame_copy.h"
#include "bench/ratio_table.h"
#include "drivers/screen/in_process_binder.h"
#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/bitmap.h"
#include "game/core/graphics/chip_set.h"
#include "game/core/graphics/surface_blits.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/input/input_state.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/frame_step.h"
#include "game/core/world/game.h"
#include "game/effects/event_scene/event_scene_3d.h"
#include "game/effects/event_scene/event_scene_seq1.h"
#include "game/effects/event_scene/event_scene_seq2.h"
#include "game/effects/geometry/jointed_arm.h"
#include "game/effects/geometry/mesh_ripple.h"
#include "game/effects/geometry/wave_texture.h"
#include "game/effects/ground/ground_contact_effect.h"
#include "game/effects/ground/leader_overlay_effect.h"
#include "game/effects/lighting/chip_light_effect.h"
#include "game/effects/lighting/light_map.h"
#include "game/effects/sprites/actor_chip_anim_effect.h"
#include "game/effects/sprites/gradient_sprite_effect.h"
#include "game/effects/sprites/marker_lines_effect.h"
#include "game/effects/sprites/sprite_chain_effect.h"
#include "game/effects/sprites/sprite_list_effect.h"
#include "game/effects/sprites/wandering_light_effect.h"
#include "game/effects/staged/metaball.h"
#include "game/effects/staged/sky_light.h"
#include "game/effects/support/spline.h"
#include "game/effects/tiles/chip_replace_effect.h"
#include "game/effects/tiles/chip_warp_effect.h"
#include "game/effects/tiles/chip_warp_linked_effect.h"
#include "game/effects/tiles/cloud_layer.h"
#include "game/effects/tiles/tile_animation.h"
#include "game/effects/tiles/timed_shade_effect.h"
#include "game/effects/tiles/wave_layer_effect.h"
#include "game/effects/tiles/weather.h"
#include "game/effects/water/circle_ripple_effect.h"
#include "game/effects/water/grid_wave_effect.h"
#include "game/effects/weather/colour_table_effect.h"
#include "game/effects/weather/falling_particle_effect.h"
#include "game/effects/weather/lightning_effect.h"
#include "game/effects/weather/scatter_points_effect.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/map.h"
#include "game/field/maps/map_cover.h"
#include "game/field/maps/map_file.h"
#include "game/field/maps/sorted_tile_map.h"
#include "game/field/maps/sprite_overlay_map.h"
#include "game/field/maps/world_map_view.h"
#include "host/clock.h"
#include "host/messages.h"
#include "tests/support/quiet_map.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/effect_writers/chain_sheets.h"
#include "tools/effect_writers/ground_chips.h"
#include "tools/map_writers/map_writer.h"
#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/sample_data/sample_data.h"
#include "tools/sample_data/sample_effects.h"
#include "tools/sample_data/sample_event_scene1.h"
#include "tools/sample_data/sample_maps.h"

namespace {

constexpr int kSprites = 128;
// Eight sprite patterns and the shadow pattern 8.
constexpr int kPatterns = 9;
constexpr int kOverlaySprites = 16;

// Answers "no cover" without looking at any chip.
class NoCover final : public MapCoverSource {
 public:
  NoCover() = default;
  void DrawCover(std::uint16_t* rows, std::int32_t, std::int32_t, std::int32_t) override {
    std::fill_n(rows, kPatternCoverRows * kCoverRowWords, std::uint16_t{0});
  }
  void DrawCoverStrip(std::uint16_t* rows, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t) override {
    std::fill_n(rows, kChipCoverRows * kCoverRowWords, std::uint16_t{0});
  }
  void DrawCoverSmall(std::uint16_t* rows, std::int32_t, std::int32_t, std::int32_t) override {
    for (int r = 0; r < kChipCoverRows; ++r)
      rows[r * kCoverRowWords] = rows[r * kCoverRowWords + 1] = 0;
  }
  bool NeedsCover(std::int32_t, std::int32_t, std::int32_t) override { return false; }
  bool NeedsCoverSmall(std::int32_t, std::int32_t, std::int32_t) override { return false; }
  void BuildCoverMask(std::uint16_t*, std::uint8_t*, std::int32_t, std::int32_t,
                      std::int32_t) override {}
  void DrawChipRow(std::uint16_t*, std::uint8_t*, std::int32_t, std::int32_t,
                   std::int32_t) override {}
};

// A map of the benchmark: a frame of opaque map chips, then the game's actors and overlays, on
// flat ground at level 1 with nothing in the way.
class BenchMap final : public qrvtest::FlatMap {
 public:
  explicit BenchMap(Game& game) : game_(game) {
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return seed >> 8;
    };
    for (MapChipPixels& chip : mapChips_) {
      for (auto& row : chip.pixels) {
        for (std::uint16_t& pixel : row) pixel = static_cast<std::uint16_t>(next());
      }
    }
    cell.upper = 0xFFFF;
  }

  void DrawFrame(std::int32_t value, std::int32_t mask) override {
    LockInfo lock{};
    if (!ScreenTable.Lock(ScreenHandles.back, &lock)) return;
    int n = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 32; ++x) {
        ScreenTable.DrawMapChip(&lock, 16 + x * 16, 16 + y * 16, &mapChips_[n++ % 16]);
      }
    }
    game_.SortDrawList();
    game_.DrawActorsFiltered(&lock, value, mask, 0);
    game_.DrawActorsMatching(&lock, value, mask);
    game_.DrawOverlays1(&lock);
    game_.DrawOverlays2(&lock);
    ScreenTable.Unlock(&lock);
  }
  void DrawFrameZoomed(std::int32_t value, std::int32_t mask) override { DrawFrame(value, mask); }
  MapCoverSource* CoverSource() override { return &cover_; }

 private:
  Game& game_;
  MapChipPixels mapChips_[16];
  NoCover cover_;
};

// 128 actors spread over the view (16 columns, 8 rows of cells), and the two overlay arrays.
void PlaceActors(Game& game, ChipSet& sprites, OverlaySprite (&overlays)[2][kOverlaySprites]) {
  game.sceneKind = 0;
  game.actorChips = &sprites;
  game.commonChips = &sprites;
  game.markChips = &sprites;
  game.actorCount = 0;
  game.state->ActorCount = 0;
  for (int i = 0; i < kSprites; ++i) {
    const ActorDescriptor d{static_cast<std::uint16_t>(2 + (i % 16) * 2),
                            static_cast<std::uint16_t>(3 + (i / 16) * 2),
                            1,
                            static_cast<std::uint16_t>(i % 8),
                            0,
                            static_cast<std::uint16_t>(i % 4 == 0 ? ActorStatus::kShadow : 0),
                            0,
                            0};
    game.AddActor(d, false);
    Actor& a = game.state->Actor[i];
    if (i % 5 == 1) a.Blend = 16;
    if (i < 8) a.Color = static_cast<std::int32_t>(20u << 16 | 0x7C1F);
    if (i % 16 == 5) {
      a.Emotion = i % 8;
      a.EmotionY = -40;
    }
    if (i % 16 == 7) {
      a.textureChips = &sprites;
      a.TexturePtnNo = (i + 3) % 8;
      a.TextureBlend = 8;
    }
  }
  game.BuildDrawList();
  for (int list = 0; list < 2; ++list) {
    for (int k = 0; k < kOverlaySprites; ++k) {
      OverlaySprite& sprite = Game::ClearOverlaySprite(overlays[list][k]);
      sprite.flags = list == 0 ? OverlaySprite::kMapRelative | OverlaySprite::kCovered : 0;
      sprite.x = 40 + k * 28;
      sprite.y = 60 + list * 120;
      sprite.z = 16;
      sprite.chip = k;
      sprite.chipSet = &sprites;
    }
  }
  game.AddOverlay1(overlays[0], kOverlaySprites);
  game.AddOverlay2(overlays[1], kOverlaySprites);
}

// Starts the next step of every second actor whose step has ended, right and back, as the
// actors' move scripts would.
void Walk(Game& game) {
  for (int i = 0; i < kSprites; i += 2) {
    Actor& a = game.state->Actor[i];
    if (a.Interval != 0) continue;
    a.Vec = (game.state->Time / 4096) % 2 == 0 ? 4 : 0;
    game.StepActor(a, 8);
  }
}

// The game thread: builds the game in field mode and runs one FrameStep whenever asked,
// reporting how long it took.
class GameThread {
 public:
  GameThread() : thread_([this] { Run(); }) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
  }
  ~GameThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  double FrameSeconds(bool draw) {
    std::unique_lock lock(mutex_);
    draw_ = draw;
    requested_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !requested_; });
    return seconds_;
  }

 private:
  void Run() {
    SharedLock.Lock();
    Input.Reset();
    std::optional<Game> game;
    game.emplace();
    game->SetMode(kModeField);
    // Sprite patterns over the system chips.
    std::vector<ChipPattern> patterns(kPatterns);
    for (int p = 0; p < kPatterns; ++p) {
      for (int c = 0; c < 16; ++c) {
        patterns[p].cells[c] = static_cast<std::uint16_t>((p * 16 + c * 5) % 96);
      }
    }
    ChipSet sprites;
    sprites.Attach(game->systemChips->chips, patterns.data(), game->systemChips->chipCapacity,
                   kPatterns);
    BenchMap map(*game);
    game->scene = &map;
    OverlaySprite overlays[2][kOverlaySprites];
    PlaceActors(*game, sprites, overlays);

    std::unique_lock lock(mutex_);
    ready_ = true;
    changed_.notify_all();
    for (;;) {
      changed_.wait(lock, [this] { return requested_ || stop_; });
      if (stop_) break;
      bool draw = draw_;
      lock.unlock();
      const auto start = std::chrono::steady_clock::now();
      Walk(*game);
      FrameStep(draw);
      const auto end = std::chrono::steady_clock::now();
      lock.lock();
      seconds_ = std::chrono::duration<double>(end - start).count();
      requested_ = false;
      changed_.notify_all();
    }
    lock.unlock();
    game.reset();
    SharedLock.Unlock();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  bool requested_ = false;
  bool draw_ = true;
  bool stop_ = false;
  double seconds_ = 0;
  std::thread thread_;
};

GameThread* gGame = nullptr;

void PumpMessages() {
  host::Message message;
  while (host::PeekMessage(message, true)) host::DispatchMessage(message);
}

void BM_FieldFrame(benchmark::State& state, bool draw) {
  for (auto _ : state) {
    state.SetIterationTime(gGame->FrameSeconds(draw));
    PumpMessages();
  }
}
BENCHMARK_CAPTURE(BM_FieldFrame, update_and_draw, true)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FieldFrame, update_only, false)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The sample map set's three files; the maps built from them point into them.
struct SampleMapFiles {
  std::vector<std::uint8_t> chips = qrvtools::BuildMapChipFile(qrvtools::SampleMapChips());
  std::vector<std::uint8_t> composites = qrvtools::BuildCompositeFile(qrvtools::SampleComposites());
  std::vector<std::uint8_t> map = qrvtools::BuildMapFile(qrvtools::SampleMapSpec());
};

// A map of the sorted-tile family over the sample map set, scrolled into the middle of it and
// composed into a 528 x 336 memory view that is copied to the back buffer.
template <class MapType>
class ComposedMapBench {
 public:
  explicit ComposedMapBench(MapType* map) : map_(map) {
    map_->Init();
    AttachMapChips(map_->table, files_.chips.data(), files_.chips.size());
    AttachComposites(map_->table, files_.composites.data(), files_.composites.size());
    ExpandMapFile(*map_, files_.map.data(), files_.map.size(), map_->table, 0x3001);
    map_->SetScrollBounds(0, 0, 2048, 1600);
    map_->SetScroll(16 * 16, 8 * 16);
    map_->viewSurface = ScreenTable.CreateScreen(ScreenHandles.screen, 528, 336, false);
    map_->backSurface = ScreenHandles.back;
  }

  MapType& Map() { return *map_; }

 protected:
  // The built layer composed into the view, and the view copied out.
  void ComposeAndCopy() {
    LockInfo view{};
    if (ScreenTable.Lock(map_->viewSurface, &view)) {
      map_->ComposeAndBlit(&view);
      ScreenTable.Unlock(&view);
    }
    map_->DrawWrappedLayer();
  }

  SampleMapFiles files_;
  MapType* map_;
};

// The frame rows of a composed map: still, one new column a frame (back and forth over the
// map), composed whole, with 24 walking sprites, and the picture view.
enum class FrameCase { kStatic, kScrollCell, kFull, kActors, kPicture };

template <class Bench>
void RunComposedFrames(Bench& bench, benchmark::State& state, FrameCase which) {
  auto& map = bench.Map();
  map.SetScroll(16 * 16, 8 * 16);
  map.ResetCaches();
  const int actors = which == FrameCase::kActors ? 24 : 0;
  bench.Frame(actors, 0);
  int step = 0;
  for (auto _ : state) {
    ++step;
    switch (which) {
      case FrameCase::kScrollCell:
        map.SetScroll(16 * (16 + step % 64), 8 * 16);
        break;
      case FrameCase::kFull:
        map.ResetCaches();
        break;
      default:
        break;
    }
    if (which == FrameCase::kPicture) {
      bench.Picture(step);
    } else {
      bench.Frame(actors, step);
    }
  }
}

// The sorted tile map of scene kinds 1 and 3 on its own (two to four nodes a tile where trees,
// water and roofs stand), without the game object's frame around it.
class SortedBench : public ComposedMapBench<SortedTileMap> {
 public:
  SortedBench() : ComposedMapBench(ArenaNew<SortedTileMap>(0, 0)) {
    // Sprites: 64 chips of noise with soft edges, patterns of 4 x 4 chips.
    std::uint32_t seed = 99;
    for (SpriteChip& chip : chips_) {
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          seed = seed * 1103515245u + 12345u;
          chip.rows[y].pixels[x] = static_cast<std::uint16_t>((seed >> 9) & 0x7FFF);
          chip.alpha[y][x] = static_cast<std::uint8_t>(x == 0 || y == 0 ? 0 : (x < 3 ? 128 : 255));
        }
      }
    }
    for (int p = 0; p < 4; ++p) {
      for (int c = 0; c < 16; ++c) patterns_[p].cells[c] = static_cast<std::uint16_t>(p * 16 + c);
    }
    sprites_.Attach(chips_.data(), patterns_.data(), 64, 4);
    for (std::size_t i = 0; i < pictureBits_.size(); ++i) {
      pictureBits_[i] = static_cast<std::uint16_t>((i * 2654435761u >> 7) & 0x7FFF);
    }
    picture_.Create(512, 320, false, pictureBits_.data());
  }

  // One frame; `actors` walking sprites, every third faded and every fifth in fog. `afterMap`
  // puts a scene effect's nodes in after the base layer.
  void Frame(int actors, int step, const std::function<void()>& afterMap = {}) {
    map_->BuildBaseLayer();
    AfterBase();
    if (afterMap) afterMap();
    for (int i = 0; i < actors; ++i) {
      const int x = 64 + (i % 6) * 72 + (step + i) % 16;
      const int y = 96 + (i / 6) * 64;
      map_->fogLine = i % 5 == 0 ? 4000 : 0;
      map_->fogLevel = 16;
      map_->PutChip(map_->scrollX + x, map_->scrollY + y, 40 + 16 * (i / 6), i % 3 == 0 ? 12 : 0, 0,
                    0, &sprites_, i % 4, 0, nullptr, 0, 0);
    }
    map_->fogLine = 0;
    AfterSprites();
    ComposeAndCopy();
  }

  // The zoomed view: the picture view shown at twice its size (a quarter of it scaled over the
  // view), panned one pixel a frame so that every tile is composed again.
  void Picture(int step) {
    Game* game = Game::Instance();
    if (game == nullptr) return;
    const std::int32_t left = step % 256;
    game->pictureView = &picture_;
    game->pictureRect[0] = left;
    game->pictureRect[1] = 0;
    game->pictureRect[2] = left + 256;
    game->pictureRect[3] = 160;
    game->pictureGrey = 8;
    map_->BuildPictureLayer();
    ComposeAndCopy();
    game->pictureView = nullptr;
  }

  const ChipSet& Sprites() const { return sprites_; }

 protected:
  // Where an effect's pass after the base layer puts its nodes, before the sprites.
  virtual void AfterBase() {}
  // Where an effect's pass after the map puts its nodes, before the tiles are composed.
  virtual void AfterSprites() {}

 private:
  std::vector<SpriteChip> chips_ = std::vector<SpriteChip>(64);
  std::vector<ChipPattern> patterns_ = std::vector<ChipPattern>(4);
  ChipSet sprites_;
  std::vector<std::uint16_t> pictureBits_ = std::vector<std::uint16_t>(512 * 320);
  Bitmap picture_;
};

SortedBench* gSorted = nullptr;

void BM_SortedFrame(benchmark::State& state, FrameCase which) {
  RunComposedFrames(*gSorted, state, which);
}
BENCHMARK_CAPTURE(BM_SortedFrame, static, FrameCase::kStatic)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SortedFrame, scroll_cell, FrameCase::kScrollCell)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SortedFrame, full, FrameCase::kFull)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SortedFrame, actors, FrameCase::kActors)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SortedFrame, picture, FrameCase::kPicture)->Unit(benchmark::kMicrosecond);

// Effect 6 over the busy sorted frame (24 sprites): the light map with the leader's light of
// radius 256 and 23 lit actors, on the software path (grid, then a light node on every tile
// before the composition) or the device path (grid, then the mesh drawn over the composed
// view); and the grid alone. The game thread's game lends its actors and, for the frame, shows
// this map.
enum class LightCase { kGrid, kSoftware, kDevice };

class LightMapBench : public SortedBench {
 public:
  LightMapBench() : light_(Params()) { light_.Prepare(); }

  void Frame(int step, LightCase which) {
    const bool device = which == LightCase::kDevice;
    Game* game = Game::Instance();
    if (game == nullptr) return;
    ::Map* const shown = game->scene;
    const std::uint32_t kind = game->sceneKind;
    const bool enable3D = Settings.EnableDirect3D;
    // The busy scene's 24 actors: the leader and 23 small lights over the view; the game's
    // other actors carry no light.
    std::vector<Actor> kept(game->actorCount);
    for (int i = 0; i < game->actorCount; ++i) {
      Actor& a = *game->actors[i];
      kept[i] = a;
      a.SpotRadius = 0;
      if (i >= kLitActors) continue;
      a.Status = 0;
      a.DispPosX = map_->scrollX + 16 + (i % 8) * 64 + step % 16;
      a.DispPosY = map_->scrollY + 40 + (i / 8) * 110;
      a.SpotRadius = i == 0 ? 256 : 48;
      a.SpotIntensity = i == 0 ? 255 : 200;
    }
    game->scene = map_;
    game->sceneKind = 1;
    Settings.EnableDirect3D = device;
    BeforeFrame(*game);
    if (which == LightCase::kGrid) {
      light_.Update(map_->scrollX & ~15, map_->scrollY & ~15);
    } else {
      SortedBench::Frame(24, step);
    }
    if (device) {
      light_.DrawLast();
      ScreenTable.EndScene(ScreenHandles.screen);
    }
    AfterFrame(*game);
    Settings.EnableDirect3D = enable3D;
    game->sceneKind = kind;
    game->scene = shown;
    for (int i = 0; i < game->actorCount; ++i) *game->actors[i] = kept[i];
  }

 protected:
  void AfterSprites() override { light_.DrawAfterMap(); }
  // Around a frame, while the game shows this map: what other effects of a busier scene do.
  virtual void BeforeFrame(Game&) {}
  virtual void AfterFrame(Game&) {}

 private:
  static constexpr int kLitActors = 24;

  static SceneEffectParams Params() {
    SceneEffectParams params{};
    params.value[2] = 0x40;  // a dark blue
    params.value[3] = 160;
    for (int i = 4; i < 8; ++i) params.value[i] = 256;
    return params;
  }

  LightMap light_;
};

LightMapBench* gLightMap = nullptr;

void BM_LightMapFrame(benchmark::State& state, LightCase which) {
  int step = 0;
  for (auto _ : state) gLightMap->Frame(++step, which);
}
BENCHMARK_CAPTURE(BM_LightMapFrame, grid, LightCase::kGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LightMapFrame, software, LightCase::kSoftware)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LightMapFrame, device, LightCase::kDevice)->Unit(benchmark::kMicrosecond);

// Effect 20 over the busy sorted frame (24 sprites): every tile list rebuilt from the backdrop
// scrolling a pixel a frame with a light node on each shaded row, and the cloud bank's span
// nodes, composed every frame, over the lower part of the view. The game thread's game shows
// this map for the frame.
class CloudLayerBench : public SortedBench {
 public:
  CloudLayerBench() : cloud_(SceneEffectParams{}) {
    Shown shown(*this);
    cloud_.Prepare();
    // Thirty tiles in: every row is shaded, none black; then a pixel a frame.
    Send(273, 0);
    Send(272, 4096 * 30);
    Advance();
    cloud_.DrawBeforeMap();
    Send(272, 256);
  }

  // Without the bank its height is -96.
  void Frame(int step, bool bank) {
    Shown shown(*this);
    Send(279, bank ? 0 : -96);
    Advance();
    cloud_.DrawBeforeMap();
    SortedBench::Frame(24, step);
  }

 protected:
  void AfterBase() override { cloud_.DrawAfterMap(); }
  void AfterSprites() override { cloud_.DrawAfterActors(); }

 private:
  // The game shows this map, with the effect's map flag and the bench's clock, until the end of
  // the scope.
  class Shown {
   public:
    explicit Shown(CloudLayerBench& bench) : game_(Game::Instance()) {
      if (game_ == nullptr || game_->state == nullptr) {
        game_ = nullptr;
        return;
      }
      scene_ = game_->scene;
      kind_ = game_->sceneKind;
      flags_ = game_->mapEffectFlags;
      time_ = game_->state->Time;
      game_->scene = &bench.Map();
      game_->sceneKind = 1;
      game_->mapEffectFlags |= 1;
      game_->state->Time = bench.clock_;
    }
    ~Shown() {
      if (game_ == nullptr) return;
      game_->scene = scene_;
      game_->sceneKind = kind_;
      game_->mapEffectFlags = flags_;
      game_->state->Time = time_;
    }
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;

   private:
    Game* game_;
    ::Map* scene_ = nullptr;
    std::uint32_t kind_ = 0;
    std::uint32_t flags_ = 0;
    std::uint32_t time_ = 0;
  };

  void Advance() {
    clock_ += 256;
    Game* game = Game::Instance();
    if (game != nullptr && game->state != nullptr) game->state->Time = clock_;
  }
  void Send(std::int32_t id, std::int32_t word) {
    EffectMessageData data{};
    data.word[0] = word;
    cloud_.Message(id, data);
  }

  CloudLayerEffect cloud_;
  std::uint32_t clock_ = 0;
};

CloudLayerBench* gCloudLayer = nullptr;

void BM_CloudLayerFrame(benchmark::State& state, bool bank) {
  int step = 0;
  for (auto _ : state) gCloudLayer->Frame(++step, bank);
}
BENCHMARK_CAPTURE(BM_CloudLayerFrame, bank, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CloudLayerFrame, backdrop, false)->Unit(benchmark::kMicrosecond);

// Effects 6, 23 and 20 together over the busy sorted frame: the cloud layer's backdrop and bank,
// the weather's streaks and nodes, and the light map with its 24 lit actors on the software
// path, each pass where the map's frame runs it.
class TogetherBench : public LightMapBench {
 public:
  TogetherBench() {
    Game* game = Game::Instance();
    if (game == nullptr || game->state == nullptr) return;
    ::Map* const shown = game->scene;
    const std::uint32_t kind = game->sceneKind;
    const std::uint32_t flags = game->mapEffectFlags;
    game->scene = &Map();
    game->sceneKind = 1;
    weather_.Prepare();
    cloud_.Prepare();
    // The backdrop started, thirty tiles in, then a pixel a frame.
    Send(273, 0);
    Send(272, 4096 * 30);
    clock_ += 256;
    game->state->Time = clock_;
    cloud_.DrawBeforeMap();
    Send(272, 256);
    game->mapEffectFlags = flags;
    game->sceneKind = kind;
    game->scene = shown;
  }

 protected:
  void BeforeFrame(Game& game) override {
    flags_ = game.mapEffectFlags;
    time_ = game.state->Time;
    game.mapEffectFlags |= 1;
    clock_ += 256;
    game.state->Time = clock_;
    game.frameCounterB += 256;
    cloud_.DrawBeforeMap();
    weather_.DrawBeforeMap();
  }
  void AfterFrame(Game& game) override {
    game.state->Time = time_;
    game.mapEffectFlags = flags_;
  }
  void AfterBase() override { cloud_.DrawAfterMap(); }
  void AfterSprites() override {
    LightMapBench::AfterSprites();
    weather_.DrawAfterActors();
    cloud_.DrawAfterActors();
  }

 private:
  void Send(std::int32_t id, std::int32_t word) {
    EffectMessageData data{};
    data.word[0] = word;
    cloud_.Message(id, data);
  }

  WeatherEffect weather_{SceneEffectParams{}};
  CloudLayerEffect cloud_{SceneEffectParams{}};
  std::uint32_t clock_ = 0;
  std::uint32_t flags_ = 0;
  std::uint32_t time_ = 0;
};

TogetherBench* gTogether = nullptr;

void BM_LightWeatherCloudFrame(benchmark::State& state) {
  int step = 0;
  for (auto _ : state) gTogether->Frame(++step, LightCase::kSoftware);
}
BENCHMARK(BM_LightWeatherCloudFrame)->Unit(benchmark::kMicrosecond);

// The lit effects under the light map over the busy sorted frame (software path): the six
// wandering glow sprites drawn and moved, or 64 chip lights in view, each adding its lights
// when the light map asks. The effect sits in the game's effect list for the frame, so the
// light map's request reaches it as in a scene.
enum class LitCase { kWanderers, kChipLights };

void AddLitEffectEntries(std::map<FileId, qrvtools::ArchiveEntry>& entries) {
  std::vector<qrvtools::ChipFields> chips(1);
  for (auto& row : chips[0].pixels) row.fill(0x7BDE);
  for (auto& row : chips[0].alphas) row.fill(160);
  std::vector<qrvtools::PatternCells> patterns(1);
  patterns[0].fill(qrvtools::kNoChip);
  patterns[0][12] = 0;
  entries[WanderingLightEffect::kChipFile] =
      qrvtools::ArchiveEntry::Packed(qrvtools::BuildChips(chips));
  entries[WanderingLightEffect::kPatternFile] =
      qrvtools::ArchiveEntry::Packed(qrvtools::BuildPatterns(patterns));
}

class LitEffectBench : public LightMapBench {
 public:
  explicit LitEffectBench(LitCase which) : which_(which) {
    BuildSineTable();
    Game* game = Game::Instance();
    if (game == nullptr || game->state == nullptr) return;
    ::Map* const shown = game->scene;
    const std::uint32_t kind = game->sceneKind;
    game->scene = &Map();
    game->sceneKind = 1;
    if (which_ == LitCase::kWanderers) {
      wanderers_.Prepare();
    } else {
      // An 8 x 8 grid of lantern cells over the view, all showing the chip of the first one.
      const std::int32_t column = Map().scrollX / 16 + 2;
      const std::int32_t row = Map().scrollY / 16 + 1;
      const std::uint16_t chip = Map().Cell(column, row).lower;
      for (int i = 0; i < 64; ++i) Map().Cell(column + 4 * (i % 8), row + 2 * (i / 8)).lower = chip;
      SceneEffectParams params{};
      params.value[1] = chip;
      params.value[2] = 100;
      params.value[3] = 40;
      params.value[4] = 60;
      params.value[5] = 16;
      chipLights_ = ArenaNew<ChipLightEffect>(params);
      chipLights_->Start();
    }
    game->sceneKind = kind;
    game->scene = shown;
  }

 protected:
  void BeforeFrame(Game& game) override {
    count_ = game.effectCount;
    time_ = game.state->Time;
    clock_ += 256;
    game.state->Time = clock_;
    game.effects[0] = Effect();
    game.effectCount = 1;
  }
  void AfterFrame(Game& game) override {
    game.effectCount = count_;
    game.effects[0] = saved_;
    game.state->Time = time_;
  }
  void AfterSprites() override {
    if (which_ == LitCase::kWanderers) wanderers_.DrawAfterMap();
    LightMapBench::AfterSprites();
  }

 private:
  SceneEffect* Effect() {
    Game* game = Game::Instance();
    saved_ = game != nullptr ? game->effects[0] : nullptr;
    return which_ == LitCase::kWanderers ? static_cast<SceneEffect*>(&wanderers_) : chipLights_;
  }

  LitCase which_;
  WanderingLightEffect wanderers_{SceneEffectParams{}};
  ChipLightEffect* chipLights_ = nullptr;
  SceneEffect* saved_ = nullptr;
  std::int32_t count_ = 0;
  std::uint32_t clock_ = 0;
  std::uint32_t time_ = 0;
};

// What a frame row borrows of the game for its run and gives back when it ends: the shown map,
// and on request the clock, the device switch and the scene kind; last, the arena is released
// to where it stood when the row began. The row's own clean-up (caches, cell flags, layers)
// runs before the scope ends.
class RowScope {
 public:
  explicit RowScope(Game& game) : game_(game), mark_(ArenaAlloc(0)), shown_(game.scene) {}
  ~RowScope() {
    if (keepClock_) game_.state->Time = time_;
    if (keepDevice_) Settings.EnableDirect3D = enable3D_;
    if (keepKind_) game_.sceneKind = kind_;
    game_.scene = shown_;
    ArenaRelease(mark_);
  }
  RowScope(const RowScope&) = delete;
  RowScope& operator=(const RowScope&) = delete;

  RowScope& KeepClock() {
    keepClock_ = true;
    time_ = game_.state->Time;
    return *this;
  }
  RowScope& KeepDevice() {
    keepDevice_ = true;
    enable3D_ = Settings.EnableDirect3D;
    return *this;
  }
  RowScope& KeepSceneKind() {
    keepKind_ = true;
    kind_ = game_.sceneKind;
    return *this;
  }

 private:
  Game& game_;
  void* const mark_;
  ::Map* const shown_;
  bool keepClock_ = false;
  bool keepDevice_ = false;
  bool keepKind_ = false;
  std::uint32_t time_ = 0;
  bool enable3D_ = false;
  std::uint32_t kind_ = 0;
};

// Effects 19 and 30 over the busy sorted frame (24 sprites), each made for its own run and given
// back to the arena afterwards. The storm: the view over the whole cloud band (448 cloud nodes)
// with 32 bolts alive at spread ages besides the ones it strikes. The disc: held at its full
// radius (stage 2) over a base texture, with the leading actors put again.
enum class StormDiscCase { kStorm, kDisc };

void BM_StormDiscFrame(benchmark::State& state, StormDiscCase which) {
  BuildSineTable();
  Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr) return;
  SortedTileMap& map = gSorted->Map();
  RowScope scope(*game);
  scope.KeepSceneKind();
  game->scene = &map;
  game->sceneKind = 1;
  std::vector<std::uint16_t> base(16 * 256);
  for (std::size_t i = 0; i < base.size(); ++i)
    base[i] = static_cast<std::uint16_t>(i * 37 & 0x7FFF);
  SceneEffect* effect = nullptr;
  if (which == StormDiscCase::kStorm) {
    map.SetScroll(32 * 16, 0);
    auto* storm = ArenaNew<ColourTableEffect>(SceneEffectParams{});
    storm->Prepare();
    for (int i = 0; i < 32; ++i) {
      ColourTableEffect::Bolt* bolt = storm->Bolts().Take();
      *bolt = ColourTableEffect::Bolt{game->state->Time - 256u * static_cast<std::uint32_t>(i),
                                      560 + 13 * i, 0, 64, 240};
    }
    effect = storm;
  } else {
    map.SetLayerSource(0, base.data());
    auto* disc = ArenaNew<TimedShadeEffect>(SceneEffectParams{});
    disc->Start();
    disc->Prepare();
    EffectMessageData data{};
    data.word[0] = 2;
    disc->Message(TimedShadeEffect::kSetMessage, data);
    effect = disc;
  }
  map.ResetCaches();
  int step = 0;
  for (auto _ : state) {
    ++step;
    game->state->Time += 256;
    game->frameCounterB += 256;
    gSorted->Frame(24, step, [&] { effect->DrawAfterActors(); });
  }
  map.ResetLayers();
  map.SetScroll(16 * 16, 8 * 16);
  map.ResetCaches();
}
BENCHMARK_CAPTURE(BM_StormDiscFrame, storm, StormDiscCase::kStorm)
    ->Name("BM_EffectFrame/storm")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StormDiscFrame, disc, StormDiscCase::kDisc)
    ->Name("BM_EffectFrame/disc")
    ->Unit(benchmark::kMicrosecond);

// Made for its own run and given back to the arena afterwards: the fixtures that live through
// the whole program already fill most of the game's fixed arena.
void BM_LitEffectFrame(benchmark::State& state, LitCase which) {
  void* const mark = ArenaAlloc(0);
  {
    LitEffectBench bench(which);
    int step = 0;
    for (auto _ : state) bench.Frame(++step, LightCase::kSoftware);
  }
  ArenaRelease(mark);
}
BENCHMARK_CAPTURE(BM_LitEffectFrame, wandering_lights, LitCase::kWanderers)
    ->Name("BM_EffectFrame/wandering_lights")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LitEffectFrame, chip_lights, LitCase::kChipLights)
    ->Name("BM_EffectFrame/chip_lights")
    ->Unit(benchmark::kMicrosecond);
// The metaball scene on the sorted tile map with 24 walking sprites: 48 balls drawn by the
// screen routine into the back buffer, the six rings and the glowing cells in the tile lists,
// and (phase 8) the glow block over 4 x 16 cells; the view scrolled over the scene.
void AddMetaballEntries(std::map<FileId, qrvtools::ArchiveEntry>& entries) {
  const auto image = [](std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> bytes;
    for (const std::int32_t v : {width, height}) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    for (std::int32_t i = 0; i < width * height; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(i * 37));
      bytes.push_back(static_cast<std::uint8_t>(i * 11 & 0x7F));
    }
    for (std::int32_t i = 0; i < width * height; ++i)
      bytes.push_back(static_cast<std::uint8_t>(i % 33));
    return qrvtools::ArchiveEntry::Packed(std::move(bytes));
  };
  entries[MetaballEffect::kPaletteImage] = image(256, 1);
  entries[MetaballEffect::kGlowPicture] = image(64, 256);
  std::vector<std::uint8_t> rows(MetaballEffect::kGlowRowCount * MetaballEffect::kGlowRowBytes);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 5);
  entries[MetaballEffect::kGlowRows] = qrvtools::ArchiveEntry::Packed(std::move(rows));
}

void BM_MetaballFrame(benchmark::State& state, std::int32_t phase) {
  BuildSineTable();
  SortedTileMap& map = gSorted->Map();
  void* const mark = ArenaAlloc(0);
  auto* fx = ArenaNew<MetaballEffect>(SceneEffectParams{});
  std::uint32_t now = 1 << 20;
  fx->Stage(now);
  fx->LoadResources();
  std::int32_t word = 0;
  fx->PhaseMessage(258, word, now);
  while (fx->Phase() != phase) fx->PhaseMessage(260, word, now);
  // Every free record a ball held at full level over the scene.
  std::uint32_t seed = 7;
  while (MetaballRecord* ball = fx->TakeBall(MetaballBehaviour::kOrbit)) {
    seed = seed * 1103515245u + 12345u;
    ball->mapCoordinates = true;
    ball->state = 2;
    ball->x = 560 + static_cast<std::int32_t>((seed >> 8) % 400);
    ball->y = 280 + static_cast<std::int32_t>((seed >> 20) % 300);
  }
  map.SetScroll(512, 240);
  map.ResetCaches();
  int step = 0;
  for (auto _ : state) {
    ++step;
    now += 256;
    gSorted->Frame(24, step, [&] {
      fx->StepStage(now);
      fx->DrawScene(map, now);
    });
    fx->Frame(now, map.scrollX, map.scrollY);
  }
  state.counters["balls"] = fx->LiveBalls();
  map.SetScroll(16 * 16, 8 * 16);
  map.ResetCaches();
  ArenaRelease(mark);
}
BENCHMARK_CAPTURE(BM_MetaballFrame, phase6, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MetaballFrame, phase8_glow, 8)->Unit(benchmark::kMicrosecond);

// Effect 23 over the busy sorted frame (24 sprites): the streaks drawn into the weather's
// texture and cut into the water-base chips before the base layer, the palette swept and a
// weather node put on every view tile before the composition. Over the sample map the
// weather reaches only the tiles without an opaque ground; over the same map under water it
// is composed on every tile, the most it can cost. The game thread's game shows this map for
// the frame.
class WeatherBench : public SortedBench {
 public:
  explicit WeatherBench(bool underWater) {
    if (underWater) {
      qrvtools::MapFileSpec spec = qrvtools::SampleMapSpec();
      qrvtools::MapFileCellFields water;
      water.lower = 5;  // the sample set's water chip, not opaque
      spec.FillRect(0, 0, qrvtools::kMapWriterColumns, qrvtools::kMapWriterRows, water);
      waterMap_ = qrvtools::BuildMapFile(spec);
      ExpandMapFile(*map_, waterMap_.data(), waterMap_.size(), map_->table, 0x3001);
      map_->SetScroll(16 * 16, 8 * 16);
      map_->ResetCaches();
    }
    Show([this] { weather_.Prepare(); });
  }

  // `withWeather` false: the same frame without the effect, for its share.
  void Frame(int step, bool withWeather) {
    Show([&] {
      Game& game = *Game::Instance();
      game.frameCounterB += 256;
      if (withWeather) weather_.DrawBeforeMap();
      map_->BuildBaseLayer();
      for (int i = 0; i < kActors; ++i) {
        const int x = 64 + (i % 6) * 72 + (step + i) % 16;
        const int y = 96 + (i / 6) * 64;
        map_->PutChip(map_->scrollX + x, map_->scrollY + y, 40 + 16 * (i / 6), 0, 0, 0, &Sprites(),
                      i % 4, 0, nullptr, 0, 0);
      }
      if (withWeather) weather_.DrawAfterActors();
      ComposeAndCopy();
    });
  }

 private:
  static constexpr int kActors = 24;

  template <typename Body>
  void Show(Body body) {
    Game* game = Game::Instance();
    if (game == nullptr) return;
    ::Map* const shown = game->scene;
    const std::uint32_t kind = game->sceneKind;
    game->scene = map_;
    game->sceneKind = 1;
    body();
    game->sceneKind = kind;
    game->scene = shown;
  }

  std::vector<std::uint8_t> waterMap_;
  WeatherEffect weather_{SceneEffectParams{}};
};

WeatherBench* gWeather = nullptr;
WeatherBench* gWeatherWater = nullptr;

enum class WeatherCase { kSampleMap, kSampleMapAlone, kUnderWater, kUnderWaterAlone };

void BM_WeatherFrame(benchmark::State& state, WeatherCase which) {
  const bool underWater =
      which == WeatherCase::kUnderWater || which == WeatherCase::kUnderWaterAlone;
  const bool withWeather = which == WeatherCase::kSampleMap || which == WeatherCase::kUnderWater;
  WeatherBench& bench = underWater ? *gWeatherWater : *gWeather;
  int step = 0;
  for (auto _ : state) bench.Frame(++step, withWeather);
}
BENCHMARK_CAPTURE(BM_WeatherFrame, sample_map, WeatherCase::kSampleMap)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WeatherFrame, sample_map_without, WeatherCase::kSampleMapAlone)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WeatherFrame, under_water, WeatherCase::kUnderWater)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WeatherFrame, under_water_without, WeatherCase::kUnderWaterAlone)
    ->Unit(benchmark::kMicrosecond);

// The layered chip map of scene kind 0 on its own: the sample map set as driver chips with
// their layer codes, the ring in a 528 x 336 memory view copied to the back buffer.
class LayeredBench {
 public:
  LayeredBench() {
    map_ = Load();
    map_->SetScroll(16 * 16, 8 * 16);
    map_->viewSurface = ScreenTable.CreateScreen(ScreenHandles.screen, 528, 336, false);
    map_->backSurface = ScreenHandles.back;
    map_->redrawAll = 1;
    map_->ResetCaches();
  }

  LayeredChipMap* Load() {
    auto* map = ArenaNew<LayeredChipMap>();
    map->Init();
    map->AttachFiles(files_.chips, files_.composites, files_.map);
    map->SetScrollBounds(0, 0, 2048, 1600);
    map->PremultiplyAlpha();
    map->ConvertPixels();
    map->PrepareLights();
    return map;
  }

  // The map's part of a frame: the ring brought up to date, the changing tiles, the copy.
  void Frame() {
    map_->PrepareFrame();
    LockInfo view{};
    if (ScreenTable.Lock(map_->viewSurface, &view)) {
      map_->DrawChangingTiles(&view);
      ScreenTable.Unlock(&view);
    }
    const std::int32_t bx = ViewRect.left - map_->scrollX % 528;
    const std::int32_t by = ViewRect.top - map_->scrollY % 336;
    const RECT source{0, 0, 528, 336};
    for (const POINT p :
         {POINT{bx + 528, by + 336}, POINT{bx, by + 336}, POINT{bx + 528, by}, POINT{bx, by}}) {
      BltClipped(map_->backSurface, p.x, p.y, map_->viewSurface, &source, &ViewRect);
    }
  }

  // Cover masks and images of 24 sprites spread over the view.
  void Covers() {
    for (int i = 0; i < 24; ++i) {
      const int x = map_->scrollX + 64 + (i % 6) * 72;
      const int y = map_->scrollY + 96 + (i / 6) * 64;
      if (!map_->NeedsCover(x / 16, y, 16)) continue;
      map_->DrawCover(mask_.data(), x / 16, y, 16);
      map_->BuildCoverMask(colours_.data(), weights_.data(), x, y, 16);
    }
  }

  LayeredChipMap& Map() { return *map_; }

 private:
  SampleMapFiles files_;
  LayeredChipMap* map_ = nullptr;
  std::vector<std::uint16_t> mask_ = std::vector<std::uint16_t>(64 * 5);
  std::vector<std::uint16_t> colours_ = std::vector<std::uint16_t>(80 * 64);
  std::vector<std::uint8_t> weights_ = std::vector<std::uint8_t>(80 * 64);
};

LayeredBench* gLayered = nullptr;

// Effect 15 with the sample's rippling pond (three frames at 15 a second): in tile mode over the
// busy sorted frame (the view's 32 x 20 lists replaced by the animation's chips after the base
// layer), and in its own picture over the layered map (the picture brought up to date and copied
// over the view). The game shows the map's scene kind and the bench's clock for the frame.
class TileAnimationBench : public SortedBench {
 public:
  TileAnimationBench() {
    Shown(1, [this] { Arm(tiles_); });
    Shown(0, [this] { Arm(picture_); });
  }

  void TileFrame(int step) {
    Shown(1, [&] { SortedBench::Frame(24, step); });
  }
  void PictureFrame(LayeredBench& layered) {
    Shown(0, [&] {
      layered.Frame();
      picture_.DrawAfterMap();
    });
  }

 protected:
  void AfterBase() override { tiles_.DrawAfterMap(); }

 private:
  static SceneEffectParams Params() {
    SceneEffectParams params{};
    params.value[0] = 0;   // the pond's file
    params.value[1] = 15;  // frames a second
    return params;
  }

  static void Arm(TileAnimationEffect& effect) {
    EffectMessageData data{};
    effect.Message(TileAnimationEffect::kArmMessage, data);
    effect.Prepare();
  }

  template <typename Body>
  void Shown(std::uint32_t kind, Body body) {
    Game* game = Game::Instance();
    if (game == nullptr || game->state == nullptr) return;
    ::Map* const scene = game->scene;
    const std::uint32_t sceneKind = game->sceneKind;
    const std::uint32_t flags = game->mapEffectFlags;
    const std::uint32_t time = game->state->Time;
    if (kind == 1) game->scene = map_;
    game->sceneKind = kind;
    clock_ += 256;
    game->state->Time = clock_;
    body();
    game->state->Time = time;
    game->mapEffectFlags = flags;
    game->sceneKind = sceneKind;
    game->scene = scene;
  }

  TileAnimationEffect tiles_{Params()};
  TileAnimationEffect picture_{Params()};
  std::uint32_t clock_ = 0;
};

TileAnimationBench* gTileAnimation = nullptr;

void BM_TileAnimationFrame(benchmark::State& state, bool tileMode) {
  int step = 0;
  for (auto _ : state) {
    if (tileMode) {
      gTileAnimation->TileFrame(++step);
    } else {
      gTileAnimation->PictureFrame(*gLayered);
    }
  }
}
BENCHMARK_CAPTURE(BM_TileAnimationFrame, tiles, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TileAnimationFrame, own_picture, false)->Unit(benchmark::kMicrosecond);

enum class LayeredCase { kStatic, kScrollCell, kFull, kChanging, kCovered };

void BM_LayeredFrame(benchmark::State& state, LayeredCase which) {
  LayeredChipMap& map = gLayered->Map();
  map.SetScroll(16 * 16, 8 * 16);
  map.ResetCaches();
  if (which == LayeredCase::kChanging) {
    // 100 lit or animated tiles and 40 pulsing highlights.
    for (int i = 0; i < 140; ++i) map.ringCells[i / 33 % 21][i % 33].cellFlags |= i < 100 ? 1 : 4;
  }
  int step = 0;
  for (auto _ : state) {
    ++step;
    switch (which) {
      case LayeredCase::kScrollCell:
        map.SetScroll(16 * (16 + step % 64), 8 * 16);
        break;
      case LayeredCase::kFull:
        map.ResetCaches();
        break;
      default:
        break;
    }
    gLayered->Frame();
    if (which == LayeredCase::kCovered) gLayered->Covers();
  }
  for (auto& row : map.ringCells) {
    for (RingCell& cell : row) cell.cellFlags &= 0xF3;
  }
}
BENCHMARK_CAPTURE(BM_LayeredFrame, static, LayeredCase::kStatic)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LayeredFrame, scroll_cell, LayeredCase::kScrollCell)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LayeredFrame, full, LayeredCase::kFull)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LayeredFrame, changing, LayeredCase::kChanging)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LayeredFrame, actors_covered, LayeredCase::kCovered)
    ->Unit(benchmark::kMicrosecond);

// Building the driver chips, cells and layer codes of a map set.
void BM_LayeredLoad(benchmark::State& state) {
  void* const mark = ArenaAlloc(0);
  for (auto _ : state) {
    ArenaRelease(mark);
    benchmark::DoNotOptimize(gLayered->Load());
  }
  ArenaRelease(mark);
}
BENCHMARK(BM_LayeredLoad)->Unit(benchmark::kMillisecond);

// ---- The overlay, the picture views, the sprite-overlay map and the world map ----

// The layered ring redrawn whole under a 256 x 256 overlay picture: every tile goes through
// the cover routine with the overlay.
void BM_LayeredOverlay(benchmark::State& state) {
  LayeredChipMap& map = gLayered->Map();
  std::vector<std::uint16_t> bits(256 * 256);
  std::vector<std::uint8_t> alpha(256 * 256);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    bits[i] = static_cast<std::uint16_t>((i * 2654435761u >> 9) & 0x7FFF);
    alpha[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 160);
  }
  Bitmap overlay;
  overlay.Create(256, 256, true, bits.data(), alpha.data());
  map.SetScroll(16 * 16, 8 * 16);
  map.SetOverlay(&overlay);
  for (auto _ : state) {
    map.ResetCaches();
    gLayered->Frame();
  }
  map.SetOverlay(nullptr);
  map.ResetCaches();
}
BENCHMARK(BM_LayeredOverlay)->Name("BM_LayeredFrame/overlay")->Unit(benchmark::kMicrosecond);

// The picture view of kinds 0 and 2: the captured view stretched over the field view, a quarter
// of it at twice its size, panned a pixel a frame.
void PictureViewFrame(SurfaceHandle* view, int step) {
  Game* game = Game::Instance();
  if (game == nullptr) return;
  SurfaceHandle* const kept = ScreenHandles.view;
  ScreenHandles.view = view;
  const std::int32_t left = step % 256;
  game->pictureRect[0] = left;
  game->pictureRect[1] = 0;
  game->pictureRect[2] = left + 256;
  game->pictureRect[3] = 160;
  game->DrawPictureView();
  ScreenHandles.view = kept;
}

void BM_LayeredPicture(benchmark::State& state) {
  int step = 0;
  for (auto _ : state) PictureViewFrame(gLayered->Map().viewSurface, ++step);
}
BENCHMARK(BM_LayeredPicture)->Name("BM_LayeredFrame/picture")->Unit(benchmark::kMicrosecond);

// The sprite-overlay map of scene kind 2: the sample map composed like kind 1 and copied, then
// `actors` sprites of 4 x 4 chips drawn over the back buffer by the chip routine.
class SpriteOverlayBench : public ComposedMapBench<SpriteOverlayMap> {
 public:
  SpriteOverlayBench() : ComposedMapBench(ArenaNew<SpriteOverlayMap>()) {}

  void Frame(int actors, int step) {
    map_->BuildBaseLayer();
    ComposeAndCopy();
    if (actors == 0) return;
    LockInfo back{};
    if (!ScreenTable.Lock(map_->backSurface, &back)) return;
    const ChipSet& sprites = gSorted->Sprites();
    for (int i = 0; i < actors; ++i) {
      const int x = 80 + (i % 6) * 72 + (step + i) % 16;
      const int y = 112 + (i / 6) * 64;
      for (int c = 0; c < 16; ++c) {
        const_cast<ChipSet&>(sprites).DrawClipped(&back, x + c % 4 * 16, y + c / 4 * 16,
                                                  (i % 4) * 16 + c, nullptr, 0, 0, 0);
      }
    }
    ScreenTable.Unlock(&back);
  }
  void Picture(int step) { PictureViewFrame(map_->viewSurface, step); }
};

SpriteOverlayBench* gSpriteOverlay = nullptr;

void BM_SpriteOverlayFrame(benchmark::State& state, FrameCase which) {
  RunComposedFrames(*gSpriteOverlay, state, which);
}
BENCHMARK_CAPTURE(BM_SpriteOverlayFrame, static, FrameCase::kStatic)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpriteOverlayFrame, scroll_cell, FrameCase::kScrollCell)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpriteOverlayFrame, actors, FrameCase::kActors)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SpriteOverlayFrame, picture, FrameCase::kPicture)
    ->Unit(benchmark::kMicrosecond);

// Effect 18 over the busy sorted frame (24 sprites, the game's actors): during the flash (a
// white node on every tile, the actors again from the copied chips and the two bases, then the
// composition), and after it (the composed frame, then the arms' ten textured quads in software
// or on the device). The flash never comes back once done, so each row has its own effect. The
// game's main chip set is the bench's own for the frame.
enum class ArmCase { kFlash, kSoftware, kDevice };

class ArmBench : public SortedBench {
 public:
  ArmBench() : flashing_(SceneEffectParams{}), arms_(SceneEffectParams{}) {
    mainChips_.Attach(chips_.data(), patterns_.data(), 2048, 512);
    WithScene(false, 0, [this] {
      flashing_.Start();
      arms_.Start();
    });
  }

  void Frame(int step, ArmCase which) {
    const bool device = which == ArmCase::kDevice;
    JointedArmEffect& arms = which == ArmCase::kFlash ? flashing_ : arms_;
    // The flash stays between full and half; the arms' clock is past it.
    const std::uint32_t time =
        which == ArmCase::kFlash ? static_cast<std::uint32_t>(step % 120) * 256 : 61'440u + step;
    WithScene(device, time, [&] {
      map_->BuildBaseLayer();
      for (int i = 0; i < 24; ++i) {
        const int x = 64 + (i % 6) * 72 + (step + i) % 16;
        const int y = 96 + (i / 6) * 64;
        map_->PutChip(map_->scrollX + x, map_->scrollY + y, 40 + 16 * (i / 6), i % 3 == 0 ? 12 : 0,
                      0, 0, &Sprites(), i % 4, 0, nullptr, 0, 0);
      }
      arms.DrawAfterMap();
      ComposeAndCopy();
      arms.DrawLast();
      if (device) ScreenTable.EndScene(ScreenHandles.screen);
    });
  }

 private:
  // Runs `body` with this map as the game's scene of kind 1 at clock `time`, the path chosen
  // and the bench's main chip set; the game's own are put back afterwards.
  template <class Body>
  void WithScene(bool device, std::uint32_t time, Body body) {
    Game* game = Game::Instance();
    if (game == nullptr || game->state == nullptr) return;
    ::Map* const shown = game->scene;
    const std::uint32_t kind = game->sceneKind;
    ChipSet* const chips = game->actorChips;
    const std::uint32_t clock = game->state->Time;
    const bool enable3D = Settings.EnableDirect3D;
    game->scene = map_;
    game->sceneKind = 1;
    game->actorChips = &mainChips_;
    game->state->Time = time;
    Settings.EnableDirect3D = device;
    body();
    Settings.EnableDirect3D = enable3D;
    game->state->Time = clock;
    game->actorChips = chips;
    game->sceneKind = kind;
    game->scene = shown;
  }

  std::vector<SpriteChip> chips_ = std::vector<SpriteChip>(2048);
  std::vector<ChipPattern> patterns_ = std::vector<ChipPattern>(512);
  ChipSet mainChips_;
  JointedArmEffect flashing_;
  JointedArmEffect arms_;
};

ArmBench* gArms = nullptr;

void BM_JointedArmFrame(benchmark::State& state, ArmCase which) {
  int step = 0;
  for (auto _ : state) gArms->Frame(++step, which);
}
BENCHMARK_CAPTURE(BM_JointedArmFrame, flash, ArmCase::kFlash)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_JointedArmFrame, arms_software, ArmCase::kSoftware)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_JointedArmFrame, arms_device, ArmCase::kDevice)->Unit(benchmark::kMicrosecond);

// The arms' picture, chips and patterns in EFFECT.dat: a 256 x 256 picture of 16-pixel blocks,
// 32 chips and 16 patterns of 4 x 4 of them.
void AddArmEntries(std::map<FileId, qrvtools::ArchiveEntry>& entries) {
  qrvtools::ImageResource picture;
  picture.width = 256;
  picture.height = 256;
  picture.pixels.resize(256 * 256);
  for (int i = 0; i < 256 * 256; ++i) {
    picture.pixels[i] =
        static_cast<std::uint16_t>(((i % 256) / 16 + 8) << 10 | (i / 4096 + 8) << 5 | 21);
  }
  entries[JointedArmEffect::kPictureFile] =
      qrvtools::ArchiveEntry::Packed(qrvtools::BuildImage(picture));
  std::vector<qrvtools::ChipFields> chips(32);
  for (int k = 0; k < 32; ++k) {
    for (auto& row : chips[k].pixels) row.fill(static_cast<std::uint16_t>(0x0421 * (k % 32)));
    for (auto& row : chips[k].alphas) row.fill(255);
  }
  entries[JointedArmEffect::kChipFile] =
      qrvtools::ArchiveEntry::Packed(qrvtools::BuildChips(chips));
  std::vector<qrvtools::PatternCells> patterns(16);
  for (int p = 0; p < 16; ++p) {
    for (int c = 0; c < 16; ++c) patterns[p][c] = static_cast<std::uint16_t>((p + c) % 32);
  }
  entries[JointedArmEffect::kPatternFile] =
      qrvtools::ArchiveEntry::Packed(qrvtools::BuildPatterns(patterns));
}

// Effect 32's sequence 1 over the busy sorted frame (24 sprites, the game's actors): the
// sample's three spheres with their full 17-sample tubes half-way through the run (its busiest
// moment), sorted with the actors and drawn in software or on the device.
class EventSeq1Bench : public SortedBench {
 public:
  EventSeq1Bench() {
    WithSeq1Scene(false, [this] { sequence_.Start(0); });
  }

  // Whether the sequence drew the frame.
  bool Frame(int step, bool device) {
    bool drawn = false;
    WithSeq1Scene(device, [&] {
      map_->BuildBaseLayer();
      for (int i = 0; i < 24; ++i) {
        const int x = 64 + (i % 6) * 72 + (step + i) % 16;
        const int y = 96 + (i / 6) * 64;
        map_->PutChip(map_->scrollX + x, map_->scrollY + y, 40 + 16 * (i / 6), i % 3 == 0 ? 12 : 0,
                      0, 0, &Sprites(), i % 4, 0, nullptr, 0, 0);
      }
      ComposeAndCopy();
      std::int32_t phase = 1;
      const std::uint32_t now =
          EventSceneSequence1::kDuration / 2 + static_cast<std::uint32_t>(step % 2);
      drawn = sequence_.DrawActors(Game::Instance()->actors, 0, 0, now, 0, phase);
      if (device) ScreenTable.EndScene(ScreenHandles.screen);
    });
    return drawn;
  }

 private:
  template <class Body>
  void WithSeq1Scene(bool device, Body body) {
    Game* game = Game::Instance();
    if (game == nullptr) return;
    ::Map* const shown = game->scene;
    const std::uint32_t kind = game->sceneKind;
    const bool enable3D = Settings.EnableDirect3D;
    game->scene = map_;
    game->sceneKind = 1;
    Settings.EnableDirect3D = device;
    body();
    Settings.EnableDirect3D = enable3D;
    game->sceneKind = kind;
    game->scene = shown;
  }

  EventSceneSequence1 sequence_;
};

void BM_EventSeq1Frame(benchmark::State& state, bool device) {
  void* const mark = ArenaAlloc(0);
  {
    EventSeq1Bench bench;
    int step = 0;
    int drawn = 0;
    for (auto _ : state) drawn += bench.Frame(++step, device) ? 1 : 0;
    state.counters["drawn"] = step > 0 ? static_cast<double>(drawn) / step : 0.0;
  }
  ArenaRelease(mark);
}
BENCHMARK_CAPTURE(BM_EventSeq1Frame, soft, false)
    ->Name("BM_EffectFrame/event_seq1_soft")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EventSeq1Frame, device, true)
    ->Name("BM_EffectFrame/event_seq1_3d")
    ->Unit(benchmark::kMicrosecond);

// The world map view's part of a frame: the ring brought up to date and copied to the back
// buffer in its four pieces; still, scrolled a pixel a frame, and drawn whole.
enum class WorldCase { kStill, kScrollPixel, kFull };

void BM_WorldMap(benchmark::State& state, WorldCase which) {
  std::vector<std::uint16_t> bits(768 * 768);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    bits[i] = static_cast<std::uint16_t>((i * 2654435761u >> 11) & 0x7FFF);
  }
  Bitmap picture;
  picture.Create(768, 768, false, bits.data());
  SurfaceHandle* const kept = ScreenHandles.view;
  ScreenHandles.view = ScreenTable.CreateScreen(ScreenHandles.screen, 528, 336, false);
  WorldMapView view;
  view.picture = &picture;
  view.viewX = 100;
  view.viewY = 100;
  view.Draw();
  int step = 0;
  for (auto _ : state) {
    ++step;
    switch (which) {
      case WorldCase::kStill:
        view.Scroll();
        break;
      case WorldCase::kScrollPixel:
        view.viewX = 100 + step % 150;
        view.Scroll();
        break;
      case WorldCase::kFull:
        view.Draw();
        break;
    }
    view.DrawMarks();
  }
  ScreenTable.FreeScreen(ScreenHandles.view);
  ScreenHandles.view = kept;
}
BENCHMARK_CAPTURE(BM_WorldMap, still, WorldCase::kStill)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorldMap, scroll_pixel, WorldCase::kScrollPixel)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WorldMap, full, WorldCase::kFull)->Unit(benchmark::kMicrosecond);

// One tile composed from one node of an operation, beside the plain copy of a tile: a
// translucent map chip (op 0), a sprite chip (op 5), a sprite under a fog ramp (op 19), a line
// across the tile (op 22) and gradient spans over every row (op 24).
void BM_ComposeTile(benchmark::State& state, int op) {
  SortedTileMap& map = gSorted->Map();
  map.BuildBaseLayer();
  static std::uint32_t ramp[64];
  for (int row = 0; row < 64; ++row) ramp[row] = static_cast<std::uint32_t>(32 - row / 4);
  static SpriteParams fogged{};
  fogged = SpriteParams{32, 0, 0, &gSorted->Sprites(), 0xFFFF, 0, nullptr, 0, 0, ramp};
  static std::uint16_t lineColours[256];
  static std::uint32_t gradientColours[256];
  for (std::uint32_t i = 0; i < 256; ++i) {
    lineColours[i] = static_cast<std::uint16_t>(i >> 3 | (i >> 3) << 5);
    gradientColours[i] = (i << 16) | (i >> 3) << 10;
  }
  static LineRecord line{};
  line = LineRecord{0, 16, 0x4000, 0x2000, 0, 0x0100, 0x0100, 0, lineColours};
  static std::uint8_t spans[16];
  std::memset(spans, 16, sizeof spans);
  static GradientRecord gradient{};
  gradient = GradientRecord{0, 0x0100, 0x0080, gradientColours};
  TileNode node = TileNode::Chip(0, 16, 4, 0, map.table.chips);
  switch (op) {
    case 5:
      node = TileNode::Sprite(5, 16, 5, 0, 0, &gSorted->Sprites());
      break;
    case 19:
      node = TileNode::Sprite(19, 16, 5, 0, 0, &fogged);
      break;
    case 22:
      node = TileNode::Pixels(22, 16, &line);
      break;
    case 24:
      node = TileNode::Gradient(24, 16, spans, &gradient);
      break;
    default:
      break;
  }
  const std::uint16_t first = map.AddNode(node);
  std::uint16_t tile[256] = {};
  for (auto _ : state) {
    map.ComposeTile(tile, first, *map.lists);
    benchmark::DoNotOptimize(tile);
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_ComposeTile, op0, 0)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_ComposeTile, op5, 5)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_ComposeTile, op19_fog, 19)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_ComposeTile, op22, 22)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(BM_ComposeTile, op24, 24)->Unit(benchmark::kNanosecond);

void BM_TileCopy(benchmark::State& state) {
  std::uint16_t from[256] = {1};
  std::uint16_t to[256];
  for (auto _ : state) {
    std::memcpy(to, from, sizeof to);
    benchmark::DoNotOptimize(to);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TileCopy)->Unit(benchmark::kNanosecond);

// Effects 8 and 17 over the busy sorted frame. The wave texture on the device: the composed
// view with 24 walking sprites, then the 20 x 14 textured mesh (280 vertices, 494 triangles)
// drawn last. The mesh ripple: the composed view, then the effect draws 24 of the game's actors
// itself, four of them as shapes (bowl, swirl disc, ribbons, bowl: 1,198 vertices, 1,920
// triangles) flushed on the software or the device path, the others with Game::DrawActor.
void AddGeometryEntries(std::map<FileId, qrvtools::ArchiveEntry>& entries) {
  const auto image = [](std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> bytes;
    for (const std::int32_t v : {width, height}) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    for (std::int32_t i = 0; i < width * height; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(i * 29));
      bytes.push_back(static_cast<std::uint8_t>(i * 7 & 0x7F));
    }
    for (std::int32_t i = 0; i < width * height; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(8 + i % 25));
    }
    return qrvtools::ArchiveEntry::Packed(std::move(bytes));
  };
  entries[static_cast<FileId>(kWaveTexturePicture)] = image(256, 256);
  entries[static_cast<FileId>(kWaveStillPicture)] = image(256, 256);
  entries[static_cast<FileId>(kMeshRippleTexture)] = image(256, 128);
}

void BM_WaveTextureFrame(benchmark::State& state) {
  BuildSineTable();
  Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr) return;
  SortedTileMap& map = gSorted->Map();
  void* const mark = ArenaAlloc(0);
  SceneEffectParams params{};
  const std::int32_t values[9] = {300, 200, 500, 700, 3, 2, 6, 5, 0};
  std::copy(std::begin(values), std::end(values), params.value);
  auto* wave = ArenaNew<WaveTextureEffect>(params);
  wave->Prepare();
  EffectMessageData on{};
  wave->Message(kWaveSwitchOnMessage, on);
  ::Map* const shown = game->scene;
  const bool enable3D = Settings.EnableDirect3D;
  const std::uint32_t time = game->state->Time;
  game->scene = &map;
  Settings.EnableDirect3D = true;
  int step = 0;
  for (auto _ : state) {
    ++step;
    game->state->Time += 256;
    gSorted->Frame(24, step);
    wave->DrawLast();
    ScreenTable.EndScene(ScreenHandles.screen);
  }
  game->state->Time = time;
  Settings.EnableDirect3D = enable3D;
  game->scene = shown;
  ArenaRelease(mark);
}
BENCHMARK(BM_WaveTextureFrame)->Unit(benchmark::kMicrosecond);

void BM_MeshRippleFrame(benchmark::State& state, bool device) {
  Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr || game->actors == nullptr) return;
  constexpr int kShown = 24;
  if (game->actorCount < kShown) return;
  SortedTileMap& map = gSorted->Map();
  void* const mark = ArenaAlloc(0);
  auto* ripple = ArenaNew<MeshRippleEffect>(SceneEffectParams{});
  ripple->Prepare();
  ::Map* const shown = game->scene;
  const bool enable3D = Settings.EnableDirect3D;
  const std::int32_t count = game->actorCount;
  std::vector<Actor> kept(kShown);
  game->scene = &map;
  Settings.EnableDirect3D = device;
  game->actorCount = kShown;
  for (int i = 0; i < kShown; ++i) {
    Actor& a = *game->actors[i];
    kept[i] = a;
    a.DispPosX = map.scrollX + 24 + (i % 6) * 80;
    a.DispPosY = map.scrollY + 72 + (i / 6) * 72;
    if (i < 4) {
      a.Status |= 0x02;
      EffectMessageData attach{};
      attach.word[0] = i;
      attach.word[1] = i % 3;
      ripple->Message(kMeshAttachMessage, attach);
    }
  }
  int step = 0;
  for (auto _ : state) {
    ++step;
    game->state->Time += 256;
    gSorted->Frame(0, step);
    ripple->DrawActors(game->actors, 0, 0);
    if (device) ScreenTable.EndScene(ScreenHandles.screen);
  }
  state.counters["shapes"] = ripple->Attachments();
  for (int i = 0; i < kShown; ++i) *game->actors[i] = kept[i];
  game->actorCount = count;
  Settings.EnableDirect3D = enable3D;
  game->scene = shown;
  ArenaRelease(mark);
}
BENCHMARK_CAPTURE(BM_MeshRippleFrame, software, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MeshRippleFrame, device, true)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

// The sky light in step 3 over the sorted tile map with 24 walking sprites: group 5's 61 beams
// half grown (60,000 units in), its glow cells and 128 sparks (respawned every 20 frames, as long
// as they live), on the software path (beams as span nodes in the tile lists) or the device path
// (beams as a Gouraud list over the composed view).
void AddSkyLightEntries(std::map<FileId, qrvtools::ArchiveEntry>& entries) {
  std::vector<std::uint8_t> palette;
  for (const std::int32_t v : {256, 1}) {
    for (int i = 0; i < 4; ++i) palette.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  for (int i = 0; i < 256; ++i) {
    palette.push_back(static_cast<std::uint8_t>(i));
    palette.push_back(static_cast<std::uint8_t>(0x7C | (i >> 6)));
  }
  entries[SkyLightEffect::kPaletteImage] = qrvtools::ArchiveEntry::Packed(std::move(palette));
  // Every group's glow picture: each cell of its 14 x 14 block names one of 8 records.
  std::vector<std::uint8_t> grid(2 * SkyLightEffect::kBeamGridEntries);
  for (int group = 0; group < SkyLightEffect::kGroups; ++group) {
    for (int row = 0; row < 14; ++row) {
      for (int column = 0; column < 14; ++column) {
        const std::size_t at = 160 * (group % 2 + 80 * (group / 2)) + 640 * row + 5 * column;
        grid[2 * at] = static_cast<std::uint8_t>(1 + (row + column) % 7);
      }
    }
  }
  entries[SkyLightEffect::kBeamGrid] = qrvtools::ArchiveEntry::Packed(std::move(grid));
  std::vector<std::uint8_t> glow(8 * sizeof(MapChip));
  for (std::size_t i = 0; i < glow.size(); ++i) glow[i] = static_cast<std::uint8_t>(i * 13);
  entries[SkyLightEffect::kGlowChips] = qrvtools::ArchiveEntry::Packed(std::move(glow));
  std::vector<std::uint8_t> spark(sizeof(SpriteChip));
  for (std::size_t i = 0; i < spark.size(); ++i) spark[i] = static_cast<std::uint8_t>(i * 7);
  entries[SkyLightEffect::kSparkChips] = qrvtools::ArchiveEntry::Packed(std::move(spark));
}

void BM_SkyLightFrame(benchmark::State& state, bool device, std::uint32_t t) {
  SortedTileMap& map = gSorted->Map();
  void* const mark = ArenaAlloc(0);
  auto* fx = ArenaNew<SkyLightEffect>(SceneEffectParams{});
  fx->Prepare();
  EffectMessageData data;
  for (int i = 0; i < 3; ++i) fx->Message(276, data);
  const std::uint32_t now = fx->StepStart() + t;
  const bool enable3D = Settings.EnableDirect3D;
  Settings.EnableDirect3D = device;
  map.SetScroll(16 * 16, 8 * 16);
  map.ResetCaches();
  int step = 0;
  for (auto _ : state) {
    if (step % 20 == 0) {
      const std::int32_t group = SkyLightEffect::GroupAt(t);
      fx->Sparks().Clear();
      for (int i = 0; fx->Sparks().LiveCount() < SkyLightEffect::kSparks; ++i) {
        const SkyPoint p = SkyLightEffect::PointOf(group, i % SkyLightEffect::PointCountOf(group));
        fx->SpawnSpark(p.x, p.y, now);
      }
    }
    ++step;
    gSorted->Frame(24, step, [&] { fx->DrawOnMap(&map, now); });
    if (device) {
      fx->DrawDevice();
      ScreenTable.EndScene(ScreenHandles.screen);
    }
  }
  state.counters["beams"] = fx->BeamCount();
  state.counters["sparks"] = fx->Sparks().LiveCount();
  Settings.EnableDirect3D = enable3D;
  map.ResetCaches();
  ArenaRelease(mark);
}
BENCHMARK_CAPTURE(BM_SkyLightFrame, software, false, 60'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SkyLightFrame, device, true, 60'000)->Unit(benchmark::kMicrosecond);
// Before the beams: group 2's glow cells and the sparks alone.
BENCHMARK_CAPTURE(BM_SkyLightFrame, before_beams, false, 40'000)->Unit(benchmark::kMicrosecond);

// A curved flight path of 30 points evaluated 1,000 times across 0..1, beside 1,000 points of a
// straight line between its ends: what a curved path costs over a straight one.
constexpr int kSplinePoints = 30;
constexpr int kSplineEvaluations = 1000;

std::vector<SplinePoint> SplineBenchPath() {
  std::vector<SplinePoint> path;
  for (int i = 0; i < kSplinePoints; ++i) {
    path.push_back({16.0 * i, 120 + 80 * std::sin(i * 0.7) + (i % 3) * 9.5});
  }
  return path;
}

void BM_SplineEval(benchmark::State& state) {
  void* const mark = ArenaAlloc(0);
  const std::vector<SplinePoint> path = SplineBenchPath();
  Spline spline;
  spline.Init(path.data(), kSplinePoints, nullptr);
  for (auto _ : state) {
    SplinePoint sum{0, 0};
    for (int i = 0; i < kSplineEvaluations; ++i) {
      SplinePoint p;
      spline.Eval(p, i / (kSplineEvaluations - 1.0));
      sum.x += p.x;
      sum.y += p.y;
    }
    benchmark::DoNotOptimize(sum);
    benchmark::ClobberMemory();
  }
  ArenaRelease(mark);
}
BENCHMARK(BM_SplineEval)->Unit(benchmark::kMicrosecond);

void BM_LineEval(benchmark::State& state) {
  const std::vector<SplinePoint> path = SplineBenchPath();
  const SplinePoint* const ends = path.data();
  for (auto _ : state) {
    const SplinePoint a = ends[0];
    const SplinePoint b = ends[kSplinePoints - 1];
    SplinePoint sum{0, 0};
    for (int i = 0; i < kSplineEvaluations; ++i) {
      const double t = i / (kSplineEvaluations - 1.0);
      sum.x += a.x + (b.x - a.x) * t;
      sum.y += a.y + (b.y - a.y) * t;
    }
    benchmark::DoNotOptimize(sum);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LineEval)->Unit(benchmark::kMicrosecond);

// The spark fountain over the busy sorted frame with 24 walking sprites, the view centred on
// its marker: 512 lines into the back buffer (software) or the textured envelope (device).
void AddMarkerLinesEntries(std::map<FileId, qrvtools::ArchiveEntry>& entries) {
  qrvtools::ImageResource picture;
  picture.width = 256;
  picture.height = 256;
  for (int i = 0; i < 256 * 256; ++i) {
    picture.pixels.push_back(static_cast<std::uint16_t>((i * 37) & 0x7FFF));
    picture.alpha.push_back(static_cast<std::uint8_t>(8 + i % 25));
  }
  entries[static_cast<FileId>(MarkerLinesEffect::kPicture)] =
      qrvtools::ArchiveEntry::Packed(qrvtools::BuildImage(picture));
}

void BM_MarkerLinesFrame(benchmark::State& state, bool device) {
  Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr) return;
  SortedTileMap& map = gSorted->Map();
  void* const mark = ArenaAlloc(0);
  auto* fx = ArenaNew<MarkerLinesEffect>(SceneEffectParams{});
  fx->Prepare();
  ::Map* const shown = game->scene;
  const bool enable3D = Settings.EnableDirect3D;
  const std::uint32_t time = game->state->Time;
  const POINT scroll{map.scrollX, map.scrollY};
  game->scene = &map;
  map.SetScroll(MarkerLinesEffect::kMarkers[0].x - 256, MarkerLinesEffect::kMarkers[0].y - 160);
  map.ResetCaches();
  Settings.EnableDirect3D = device;
  int step = 0;
  for (auto _ : state) {
    ++step;
    game->state->Time += 256;
    gSorted->Frame(24, step);
    fx->DrawLast();
    if (device) ScreenTable.EndScene(ScreenHandles.screen);
  }
  Settings.EnableDirect3D = enable3D;
  map.SetScroll(scroll.x, scroll.y);
  map.ResetCaches();
  game->state->Time = time;
  game->scene = shown;
  ArenaRelease(mark);
}
BENCHMARK_CAPTURE(BM_MarkerLinesFrame, soft, false)
    ->Name("BM_EffectFrame/marker_lines_soft")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MarkerLinesFrame, device, true)
    ->Name("BM_EffectFrame/marker_lines_3d")
    ->Unit(benchmark::kMicrosecond);

// The water surface over the layered map in stage 4, its grid in place of the map's layer, with
// all sixteen ring sources sending at once: the clock jumps so that every ring has gone one
// frame before the next sending, so 28 frames of 29 draw the grid, 16 rings, the droplets and
// the shafts around actor 0.
void BM_WaterSurfaceFrame(benchmark::State& state, bool device) {
  Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr || gLayered == nullptr) return;
  RowScope scope(*game);
  scope.KeepDevice().KeepClock();
  const std::uint32_t flags = game->mapEffectFlags;
  game->scene = &gLayered->Map();
  Settings.EnableDirect3D = device;
  auto* fx = ArenaNew<GridWaveEffect>(SceneEffectParams{});
  fx->Prepare();
  EffectMessageData start{};
  start.word[0] = game->actorCount > 0 ? 0 : -1;
  start.word[3] = 4;
  fx->Message(GridWaveEffect::kStartMessage, start);
  // Past the longest delay: every source sends in the first frame.
  game->state->Time += 76 * 256;
  constexpr std::uint32_t kCycle = 29;
  constexpr std::uint32_t kLastStep = 0x4800 - (kCycle - 1) * 256;
  std::uint32_t step = 0;
  for (auto _ : state) {
    game->state->Time += step % kCycle == kCycle - 1 ? kLastStep : 256;
    ++step;
    fx->DrawAfterMap();
    fx->DrawLast();
    if (device) ScreenTable.EndScene(ScreenHandles.screen);
  }
  game->mapEffectFlags = flags;
}
BENCHMARK_CAPTURE(BM_WaterSurfaceFrame, soft, false)
    ->Name("BM_EffectFrame/water_surface_soft")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WaterSurfaceFrame, device, true)
    ->Name("BM_EffectFrame/water_surface_3d")
    ->Unit(benchmark::kMicrosecond);

// Lightning and rain over the busy sorted frame with 24 walking sprites. Eight bolts flickering
// in, a pillar of eight beams at full size with its sprite, and the 400 rain streaks with 64
// glinting cells in view, the streaks drawn into the back buffer (soft) or by the device (3d).
enum class LinesCase { kLightning, kPillar, kRainSoft, kRain3D };

void AddLinesEntries(std::map<FileId, qrvtools::ArchiveEntry>& entries) {
  std::vector<qrvtools::ChipFields> chips(10);
  for (std::size_t k = 0; k < chips.size(); ++k) {
    for (auto& row : chips[k].pixels) row.fill(static_cast<std::uint16_t>(0x6318 + k));
    for (auto& row : chips[k].alphas) row.fill(static_cast<std::uint8_t>(96 + 16 * k));
  }
  // The sample's glint chips when it has them.
  entries.emplace(static_cast<FileId>(ScatterPointsEffect::kChipFile),
                  qrvtools::ArchiveEntry::Packed(qrvtools::BuildChips(chips)));
}

void BM_LinesFrame(benchmark::State& state, LinesCase which) {
  Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr) return;
  BuildSineTable();
  SortedTileMap& map = gSorted->Map();
  RowScope scope(*game);
  scope.KeepDevice().KeepClock();
  game->scene = &map;
  map.ResetCaches();
  const std::int32_t column = map.scrollX / 16 + 1;
  const std::int32_t row = map.scrollY / 16 + 1;
  SceneEffectParams params{};
  SceneEffect* fx = nullptr;
  std::vector<std::uint8_t> flags;
  if (which == LinesCase::kRainSoft || which == LinesCase::kRain3D) {
    for (int i = 0; i < 64; ++i) {
      MapCell& cell = map.Cell(column + 4 * (i % 8), row + 2 * (i / 8));
      flags.push_back(cell.cellFlags);
      cell.cellFlags |= ScatterPointsEffect::kGlintCell;
    }
    fx = ArenaNew<ScatterPointsEffect>(params);
  } else {
    params.value[0] = which == LinesCase::kLightning ? 0 : 1;
    params.value[2] = column + 15;
    params.value[3] = row + 14;
    params.value[4] = 8;
    fx = ArenaNew<LightningEffect>(params);
  }
  fx->Start();
  fx->Prepare();
  EffectMessageData data{};
  data.word[0] = -1;
  data.word[1] = which == LinesCase::kPillar ? 11 : 1;
  fx->Message(LightningEffect::kStageMessage, data);
  Settings.EnableDirect3D = which == LinesCase::kRain3D;
  int step = 0;
  for (auto _ : state) {
    ++step;
    game->state->Time += 256;
    gSorted->Frame(24, step, [&] { fx->DrawAfterMap(); });
    fx->DrawLast();
    if (Settings.EnableDirect3D) ScreenTable.EndScene(ScreenHandles.screen);
  }
  for (int i = 0; i < static_cast<int>(flags.size()); ++i) {
    map.Cell(column + 4 * (i % 8), row + 2 * (i / 8)).cellFlags = flags[i];
  }
  map.ResetCaches();
}
BENCHMARK_CAPTURE(BM_LinesFrame, lightning, LinesCase::kLightning)
    ->Name("BM_EffectFrame/lightning")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LinesFrame, pillar, LinesCase::kPillar)
    ->Name("BM_EffectFrame/pillar")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LinesFrame, rain_soft, LinesCase::kRainSoft)
    ->Name("BM_EffectFrame/rain_soft")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LinesFrame, rain_3d, LinesCase::kRain3D)
    ->Name("BM_EffectFrame/rain_3d")
    ->Unit(benchmark::kMicrosecond);

// The event scene's camera flight (sample data) over the busy sorted frame five track frames
// before the camera's track ends: the view picture, 1,000 live stars streaking, the falling
// mesh, on the software path or the device.
void BM_EventSeq2Frame(benchmark::State& state, bool device) {
  Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr) return;
  SortedTileMap& map = gSorted->Map();
  RowScope scope(*game);
  scope.KeepDevice();
  game->scene = &map;
  Settings.EnableDirect3D = device;
  auto* sequence = ArenaNew<EventSceneSequence2>();
  constexpr std::uint32_t kStart = 0x100000;
  sequence->Start(kStart);
  const float t = static_cast<float>(sequence->CameraTrack().FrameCount() - 5);
  const std::uint32_t now = kStart + static_cast<std::uint32_t>(t * 512);
  int step = 0;
  for (auto _ : state) {
    ++step;
    StarField& stars = sequence->Stars();
    stars.AddStreaks(1000 - stars.LiveCount(), sequence->StartHeight());
    gSorted->Frame(24, step);
    sequence->DrawBeforeMap(now, kStart);
    stars.DrawStreaks(sequence->StartHeight(), t, device);
    sequence->DrawLast(now, kStart);
    if (device) ScreenTable.EndScene(ScreenHandles.screen);
  }
  game->ClosePictureView();
  map.ResetCaches();
}
BENCHMARK_CAPTURE(BM_EventSeq2Frame, soft, false)
    ->Name("BM_EffectFrame/event_seq2_soft")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EventSeq2Frame, device, true)
    ->Name("BM_EffectFrame/event_seq2_3d")
    ->Unit(benchmark::kMicrosecond);

// Effect 13 over the layered map (ring and prints) and the sorted map (tints), with the bench
// game's actors placed over the view: 16 tracked actors wading (their rings cut at the water
// line through masks from the map's upper layer), 64 live prints handed to the game's overlay
// drawing (16 tracked actors stepping over marked cells every frame), and 24 actors in zones,
// half of them mid-step. The actors and the map cells are put back afterwards.
class GroundContactRun {
 public:
  GroundContactRun(Map& map, std::uint32_t sceneKind, std::int32_t actors)
      : game_(*Game::Instance()), map_(map) {
    scene_ = game_.scene;
    kind_ = game_.sceneKind;
    count_ = game_.actorCount;
    time_ = game_.state->Time;
    game_.scene = &map;
    game_.sceneKind = sceneKind;
    for (std::int32_t i = 0; i < actors; ++i) kept_.push_back(*game_.actors[i]);
    std::copy(std::begin(map.cells), std::end(map.cells), cells_.begin());
    mark_ = ArenaAlloc(0);
  }
  ~GroundContactRun() {
    ArenaRelease(mark_);
    for (std::size_t i = 0; i < kept_.size(); ++i) *game_.actors[i] = kept_[i];
    std::copy(cells_.begin(), cells_.end(), std::begin(map_.cells));
    game_.actorCount = count_;
    game_.state->Time = time_;
    game_.sceneKind = kind_;
    game_.scene = scene_;
  }
  GroundContactRun(const GroundContactRun&) = delete;
  GroundContactRun& operator=(const GroundContactRun&) = delete;

  Game& game() { return game_; }
  // Actor i's drawn position over the view scrolled to the map's position.
  Actor& Place(std::int32_t i, std::int32_t z) {
    Actor& a = *game_.actors[i];
    a.DispPosX = map_.scrollX + 64 + (i % 6) * 72;
    a.DispPosY = map_.scrollY + 64 + (i / 6) * 64;
    a.DispPosZ = z;
    a.Status = ActorStatus::kShadow;
    return a;
  }
  void MarkViewCells(std::uint8_t bits) {
    const std::int32_t left = map_.scrollX / 16;
    const std::int32_t top = map_.scrollY / 16;
    for (std::int32_t y = top; y < top + 22; ++y) {
      for (std::int32_t x = left; x < left + 34; ++x) {
        map_.Cell(x % kMapColumns, y % kMapRows).cellFlags |= bits;
      }
    }
  }

 private:
  Game& game_;
  Map& map_;
  ::Map* scene_ = nullptr;
  std::uint32_t kind_ = 0;
  std::int32_t count_ = 0;
  std::uint32_t time_ = 0;
  std::vector<Actor> kept_;
  std::vector<MapCell> cells_ = std::vector<MapCell>(kMapCellCount);
  void* mark_ = nullptr;
};

enum class GroundCase { kWading, kPrints, kTint };

void BM_GroundContactFrame(benchmark::State& state, GroundCase which) {
  Game* const instance = Game::Instance();
  if (instance == nullptr || instance->state == nullptr || instance->actors == nullptr ||
      instance->actorCount < 24) {
    return;
  }
  const bool layered = which != GroundCase::kTint;
  Map& map = layered ? static_cast<Map&>(gLayered->Map()) : gSorted->Map();
  map.SetScroll(16 * 16, 8 * 16);
  map.ResetCaches();
  GroundContactRun run(map, layered ? 0 : 1, 24);
  Game& game = run.game();
  SceneEffectParams params{};
  params.value[0] = static_cast<std::int32_t>(which);
  if (which == GroundCase::kWading) params.value[1] = 1;
  if (which == GroundCase::kPrints) params.value[2] = qrvtools::kGroundPrintBase;
  if (which == GroundCase::kTint) {
    const std::int32_t tint[] = {2, 5, 0, 255, 64, 0, 200, 1, 3, 6};
    std::copy(std::begin(tint), std::end(tint), params.value);
    game.actorCount = 24;
  }
  auto* fx = ArenaNew<GroundContactEffect>(params);
  fx->Start();
  fx->Prepare();
  for (std::int32_t i = 0; i < 24; ++i) {
    Actor& a = run.Place(i, which == GroundCase::kWading ? 20 : 16);
    a.Vec = i % 8;
    if (which == GroundCase::kTint) {
      // Half of them step into the zone, the rest stand in it.
      a.X = a.DispPosX / 16;
      a.Y = a.DispPosY / 16;
      a.Z = a.Ground = 1;
      a.OldX = a.X - (i % 2);
      a.OldY = a.Y;
      a.OldZ = a.OldGround = 1;
      a.BaseTime = static_cast<std::int32_t>(game.state->Time);
      a.Interval = i % 2 != 0 ? 1 << 30 : 0;
    }
    EffectMessageData track{};
    track.word[0] = i;
    track.word[1] = i % 2;
    fx->Message(GroundContactEffect::kTrackMessage, track);
  }
  run.MarkViewCells(which == GroundCase::kWading ? 0x10 : 0x20);
  int step = 0;
  for (auto _ : state) {
    ++step;
    game.state->Time += 256;
    switch (which) {
      case GroundCase::kWading:
        gLayered->Frame();
        fx->DrawAfterMap();
        break;
      case GroundCase::kPrints: {
        for (std::int32_t i = 0; i < GroundContactEffect::kMaxTracked; ++i) {
          game.actors[i]->DispPosX += step % 2 != 0 ? 1 : -1;
        }
        gLayered->Frame();
        fx->DrawBeforeMap();
        LockInfo back{};
        if (ScreenTable.Lock(ScreenHandles.back, &back)) {
          game.DrawOverlay(&back, fx->Overlay(), fx->PrintCount());
          ScreenTable.Unlock(&back);
        }
        break;
      }
      case GroundCase::kTint:
        fx->DrawBeforeMap();
        gSorted->Frame(24, step);
        break;
    }
  }
  state.counters["tracked"] = fx->TrackedCount();
  state.counters["prints"] = fx->PrintCount();
  game.RemoveOverlay(fx->Overlay());
  map.ResetCaches();
}
BENCHMARK_CAPTURE(BM_GroundContactFrame, ground_wading, GroundCase::kWading)
    ->Name("BM_EffectFrame/ground_wading")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GroundContactFrame, ground_prints, GroundCase::kPrints)
    ->Name("BM_EffectFrame/ground_prints")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GroundContactFrame, ground_tint, GroundCase::kTint)
    ->Name("BM_EffectFrame/ground_tint")
    ->Unit(benchmark::kMicrosecond);

// Effects 2 and 3: the steam sheet (eight translucent chips), and both chip sets of the animated
// actor (the same chips, four patterns of 4 x 4 chips).
void AddSpriteEffectEntries(std::map<FileId, qrvtools::ArchiveEntry>& entries) {
  std::vector<qrvtools::ChipFields> chips(8);
  for (std::size_t k = 0; k < chips.size(); ++k) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        chips[k].pixels[y][x] = static_cast<std::uint16_t>(0x4210 + k * 0x0421 + x);
        chips[k].alphas[y][x] = static_cast<std::uint8_t>(x == 0 || y == 0 ? 64 : 192);
      }
    }
    chips[k].flags.fill(0x8000);
  }
  std::vector<qrvtools::PatternCells> patterns(4);
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    for (std::size_t c = 0; c < 16; ++c) patterns[p][c] = static_cast<std::uint16_t>((p + c) % 8);
  }
  for (const FileId id : {SpriteListEffect::kChipFile, ActorChipAnimEffect::kChipFiles[0],
                          ActorChipAnimEffect::kChipFiles[1]}) {
    entries[id] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildChips(chips));
  }
  for (const FileId id : ActorChipAnimEffect::kPatternFiles) {
    entries[id] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildPatterns(patterns));
  }
}

// Effect 2 over the busy sprite-overlay frame (24 sprites): 64 emitters in the view rising,
// swaying and fading, their overlay entries updated by the effect and drawn by the game.
void BM_EffectFrameSpriteList(benchmark::State& state) {
  Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr) return;
  SpriteOverlayMap& map = gSpriteOverlay->Map();
  void* const mark = ArenaAlloc(0);
  ::Map* const shown = game->scene;
  game->scene = &map;
  map.SetScroll(16 * 16, 8 * 16);
  // An 8 x 8 grid of marked cells inside the view; the third chip field is left as it was.
  constexpr std::uint16_t kMark = 0x0777;
  std::vector<std::uint16_t> kept;
  const auto cellOf = [&map](int i) -> MapCell& {
    return map.Cell(20 + 3 * (i % 8), 10 + 2 * (i / 8));
  };
  for (int i = 0; i < 64; ++i) {
    kept.push_back(cellOf(i).extra);
    cellOf(i).extra = kMark;
  }
  SceneEffectParams params{};
  const std::int32_t values[] = {0, 8, 60, 30, 3, 2, 256, 4, 25, 25, kMark};
  std::copy(std::begin(values), std::end(values), params.value);
  auto* steam = ArenaNew<SpriteListEffect>(params);
  steam->Prepare();
  int step = 0;
  for (auto _ : state) {
    ++step;
    game->state->Time += 256;
    steam->DrawBeforeMap();
    gSpriteOverlay->Frame(24, step);
    LockInfo back{};
    if (ScreenTable.Lock(ScreenHandles.back, &back)) {
      game->DrawOverlay(&back, steam->Overlays(), steam->EmitterCount());
      ScreenTable.Unlock(&back);
    }
  }
  state.counters["emitters"] = steam->EmitterCount();
  game->RemoveOverlay(steam->Overlays());
  for (int i = 0; i < 64; ++i) cellOf(i).extra = kept[i];
  game->scene = shown;
  ArenaRelease(mark);
}
BENCHMARK(BM_EffectFrameSpriteList)
    ->Name("BM_EffectFrame/sprite_list")
    ->Unit(benchmark::kMicrosecond);

// Effect 3 over the busy sorted frame (24 sprites): the flame's pattern stepped by the clock,
// and its actor drawn by the game's actor drawing over the composed frame.
void BM_EffectFrameActorAnim(benchmark::State& state) {
  Game* game = Game::Instance();
  constexpr int kShown = 24;
  if (game == nullptr || game->state == nullptr || game->actors == nullptr ||
      game->actorCount <= kShown) {
    return;
  }
  SortedTileMap& map = gSorted->Map();
  void* const mark = ArenaAlloc(0);
  ::Map* const shown = game->scene;
  game->scene = &map;
  map.SetScroll(16 * 16, 8 * 16);
  map.ResetCaches();
  // The effect's actor takes the table's entry after the 24 shown; all comes back afterwards.
  const std::int32_t count = game->actorCount;
  const std::int32_t saved = game->state->ActorCount;
  const Actor kept = game->state->Actor[kShown];
  game->actorCount = kShown;
  SceneEffectParams params{};
  const std::int32_t values[] = {16 + 12, 8 + 10, 0, 0, 0, 0, 0, 4, 2, 3};
  std::copy(std::begin(values), std::end(values), params.value);
  auto* flame = ArenaNew<ActorChipAnimEffect>(params);
  flame->Prepare();
  Actor& actor = *game->actors[flame->ActorIndex()];
  int step = 0;
  for (auto _ : state) {
    ++step;
    game->state->Time += 256;
    flame->DrawBeforeMap();
    gSorted->Frame(24, step);
    LockInfo back{};
    if (ScreenTable.Lock(ScreenHandles.back, &back)) {
      game->DrawActor(&back, actor);
      ScreenTable.Unlock(&back);
    }
  }
  state.counters["pattern"] = actor.DispPtnNo;
  game->state->Actor[kShown] = kept;
  game->actorCount = count;
  game->state->ActorCount = saved;
  game->scene = shown;
  map.ResetCaches();
  ArenaRelease(mark);
}
BENCHMARK(BM_EffectFrameActorAnim)
    ->Name("BM_EffectFrame/actor_anim")
    ->Unit(benchmark::kMicrosecond);

// Reference lines: the frame period at 60 Hz, and the project's goal for a frame's CPU time.
// Effect 27 over the busy sorted frame: the four chains laid out and released again every two
// seconds, so they are always falling, and the splash pool kept full (so no new splash is born
// and no sound is asked for).
void AddChainEntries(std::map<FileId, qrvtools::ArchiveEntry>& entries) {
  entries[SpriteChainEffect::kLinkChipFile] =
      qrvtools::ArchiveEntry::Packed(qrvtools::BuildChainLinkSheet(0x7FFF, 0x4210));
  entries[SpriteChainEffect::kSplashChipFile] =
      qrvtools::ArchiveEntry::Packed(qrvtools::BuildSplashChips(0x03FF));
  entries[SpriteChainEffect::kSplashPatternFile] =
      qrvtools::ArchiveEntry::Packed(qrvtools::BuildSplashPatterns());
}

void BM_SpriteChainFrame(benchmark::State& state) {
  Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr) {
    state.SkipWithError("no game object");
    return;
  }
  SortedTileMap& map = gSorted->Map();
  void* const mark = ArenaAlloc(0);
  ::Map* const shown = game->scene;
  const std::uint32_t kind = game->sceneKind;
  const std::uint32_t time = game->state->Time;
  const std::int32_t scrollX = map.scrollX;
  const std::int32_t scrollY = map.scrollY;
  game->scene = &map;
  game->sceneKind = 1;
  map.SetScroll(1'328, 0);
  map.ResetCaches();
  auto* fx = ArenaNew<SpriteChainEffect>(SceneEffectParams{});
  fx->Start();
  EffectMessageData data;
  const auto send = [&](std::int32_t chain, std::int32_t chainState) {
    data.word[0] = chain;
    data.word[1] = chainState;
    fx->Message(SpriteChainEffect::kStateMessage, data);
  };
  int step = 0;
  for (auto _ : state) {
    if (step % 120 == 0) {
      for (int c = 0; c < SpriteChainEffect::kChains; ++c) {
        send(c, 1);
        send(c, 2);
      }
    }
    game->state->Time += 256;
    const std::uint32_t now = game->state->Time;
    NodePool16& splashes = fx->Splashes();
    for (int i = 0; splashes.LiveCount() < NodePool16::Capacity(); ++i) {
      NodeRecord16* splash = splashes.Take();
      splash->word[0] = static_cast<std::int32_t>(now - 256 * (i % 30));
      splash->word[1] = 1'344 + 8 + 24 * i;
      splash->word[2] = 8 + 5 * i;
    }
    ++step;
    gSorted->Frame(24, step, [&] { fx->DrawAfterMap(); });
  }
  state.counters["splashes"] = fx->Splashes().LiveCount();
  game->state->Time = time;
  game->sceneKind = kind;
  game->scene = shown;
  map.SetScroll(scrollX, scrollY);
  map.ResetCaches();
  ArenaRelease(mark);
}
BENCHMARK(BM_SpriteChainFrame)->Name("BM_EffectFrame/chains")->Unit(benchmark::kMicrosecond);

// Effects 25 and 22 over the busy sorted frame (24 sprites), with the sample's chips. Snow: all
// 64 flakes falling, their overlay sprites drawn by the game over the composed frame. Wisps:
// four wisps with their trails, and the arc pool kept full (64 arcs of spread ages, 18
// triangles each) in the tile lists.
enum class FlakesWispsCase { kSnow, kWisps };

void BM_FlakesWispsFrame(benchmark::State& state, FlakesWispsCase which) {
  Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr) {
    state.SkipWithError("no game object");
    return;
  }
  SortedTileMap& map = gSorted->Map();
  RowScope scope(*game);
  scope.KeepClock().KeepSceneKind();
  game->scene = &map;
  game->sceneKind = 1;
  map.ResetCaches();
  int step = 0;
  if (which == FlakesWispsCase::kSnow) {
    auto* snow = ArenaNew<FallingParticleEffect>(SceneEffectParams{});
    EffectMessageData count;
    count.word[0] = FallingParticleEffect::kFlakes;
    snow->Message(FallingParticleEffect::kCountMessage, count);
    snow->Prepare();
    for (auto _ : state) {
      game->state->Time += 256;
      snow->DrawBeforeMap();
      gSorted->Frame(24, ++step);
      LockInfo back{};
      if (ScreenTable.Lock(ScreenHandles.back, &back)) {
        game->DrawOverlay(&back, snow->Sprites(), FallingParticleEffect::kFlakes);
        ScreenTable.Unlock(&back);
      }
    }
    state.counters["flakes"] = snow->LiveCount();
    game->RemoveOverlay(snow->Sprites());
  } else {
    auto* wisps = ArenaNew<GradientSpriteEffect>(SceneEffectParams{});
    wisps->Prepare();
    for (auto _ : state) {
      game->state->Time += 256;
      const std::uint32_t now = game->state->Time;
      for (int i = 0; wisps->Arcs().LiveCount() < GradientSpriteEffect::kArcNodes; ++i) {
        wisps->AddArcs(map.scrollX + 48 + (i * 97) % 420, map.scrollY + 48 + (i * 61) % 230,
                       now - 256 * static_cast<std::uint32_t>((step + i) % 110));
      }
      ++step;
      gSorted->Frame(24, step, [&] { wisps->DrawAfterMap(); });
    }
    state.counters["arcs"] = wisps->Arcs().LiveCount();
    state.counters["trails"] = wisps->Trails().LiveCount();
  }
  map.ResetCaches();
}
BENCHMARK_CAPTURE(BM_FlakesWispsFrame, snow, FlakesWispsCase::kSnow)
    ->Name("BM_EffectFrame/snow")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FlakesWispsFrame, wisps, FlakesWispsCase::kWisps)
    ->Name("BM_EffectFrame/wisps")
    ->Unit(benchmark::kMicrosecond);

void BM_FramePeriod60Hz(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(1.0 / 60);
}
BENCHMARK(BM_FramePeriod60Hz)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_FrameGoal(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(0.001);
}
BENCHMARK(BM_FrameGoal)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// Effect 31 on the layered sample map at its top-left corner, with the game's 24 actors drawn
// by the game and the leader behind the wall on a marked cell: the effect's check before the
// map, the map's frame, the other actors, then the leader's shadow and body through two cover
// masks each, drawn plainly and see-through.
void BM_LeaderOverlayFrame(benchmark::State& state) {
  Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr || game->actors == nullptr) return;
  constexpr int kShown = 24;
  if (game->actorCount < kShown) return;
  LayeredChipMap& map = gLayered->Map();
  ::Map* const shown = game->scene;
  const std::uint32_t sceneKind = game->sceneKind;
  const std::int32_t count = game->actorCount;
  std::vector<Actor> kept(kShown);
  map.SetScroll(0, 0);
  map.ResetCaches();
  game->scene = &map;
  game->sceneKind = 0;
  game->actorCount = kShown;
  for (int i = 0; i < kShown; ++i) {
    Actor& a = *game->actors[i];
    kept[i] = a;
    a.DispPosX = 24 + (i % 6) * 80;
    a.DispPosY = 72 + (i / 6) * 72;
    a.DispPosZ = 32;
  }
  Actor& leader = *game->actors[0];
  leader.DispPosX = 7 * 16 + 8;
  leader.DispPosY = 3 * 16;
  const std::uint8_t mark = map.Cell(7, 3).cellFlags;
  map.Cell(7, 3).cellFlags |= leader_overlay::kMarkedCell;
  game->BuildDrawList();
  LeaderOverlayEffect effect{SceneEffectParams{}};
  for (auto _ : state) {
    game->state->Time += 256;
    effect.DrawBeforeMap();
    gLayered->Frame();
    LockInfo back{};
    if (ScreenTable.Lock(ScreenHandles.back, &back)) {
      game->DrawActorsMatching(&back, ActorStatus::kNormalValue, ActorStatus::kNormalMask);
      ScreenTable.Unlock(&back);
    }
    effect.DrawLast();
  }
  state.counters["covering"] = effect.Covering() ? 1 : 0;
  map.Cell(7, 3).cellFlags = mark;
  for (int i = 0; i < kShown; ++i) *game->actors[i] = kept[i];
  game->actorCount = count;
  game->BuildDrawList();
  game->sceneKind = sceneKind;
  game->scene = shown;
}
BENCHMARK(BM_LeaderOverlayFrame)
    ->Name("BM_EffectFrame/leader_overlay")
    ->Unit(benchmark::kMicrosecond);

// Effect 32 playing sequence 0 (the sample's spark tower) on the layered sample map, timed over
// the first 60 frames of its break phase: the tower's faces tumbling and the sparks born in
// the earlier phases bursting, drawn with the map's actors between them after the map's frame.
void BM_EventSeq0Frame(benchmark::State& state, bool device) {
  Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr || game->actors == nullptr ||
      game->actorCount < 1) {
    return;
  }
  LayeredChipMap& map = gLayered->Map();
  ::Map* const shown = game->scene;
  const std::uint32_t sceneKind = game->sceneKind;
  const std::uint32_t counterA = game->frameCounterA;
  const bool enable3D = Settings.EnableDirect3D;
  const Actor leaderKept = *game->actors[0];
  map.SetScroll(0, 0);
  map.ResetCaches();
  game->scene = &map;
  game->sceneKind = 0;
  Settings.EnableDirect3D = device;
  game->actors[0]->DispPosX = 240;
  game->actors[0]->DispPosY = 160;
  game->BuildDrawList();
  void* const mark = ArenaAlloc(0);
  auto* scene = ArenaNew<EventScene3D>(SceneEffectParams{});
  scene->Start();
  EffectMessageData play{};
  play.word[0] = 0;
  scene->Message(EventScene3D::kSequenceMessage, play);
  // Sparks and build-up, to the start of the break.
  while (scene->Phase() != 3) {
    game->frameCounterA += 256;
    scene->DrawActors(game->drawList, ActorStatus::kNormalValue, ActorStatus::kNormalMask);
    if (device) ScreenTable.EndScene(ScreenHandles.screen);
  }
  const std::uint32_t breakStart = scene->StartClock();
  int step = 0;
  for (auto _ : state) {
    const std::uint32_t into = static_cast<std::uint32_t>(step++ % 60) * 256;
    game->frameCounterA = breakStart + into;
    gLayered->Frame();
    std::uint32_t start = breakStart;
    std::int32_t phase = 3;
    scene->Sequence0().DrawActors(game->drawList, ActorStatus::kNormalValue,
                                  ActorStatus::kNormalMask, game->frameCounterA, start, phase);
    if (device) ScreenTable.EndScene(ScreenHandles.screen);
  }
  state.counters["sparks"] = scene->Sequence0().Sparks().LiveCount();
  ArenaRelease(mark);
  *game->actors[0] = leaderKept;
  game->BuildDrawList();
  Settings.EnableDirect3D = enable3D;
  game->frameCounterA = counterA;
  game->sceneKind = sceneKind;
  game->scene = shown;
}
BENCHMARK_CAPTURE(BM_EventSeq0Frame, soft, false)
    ->Name("BM_EffectFrame/event_seq0_soft")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EventSeq0Frame, device, true)
    ->Name("BM_EffectFrame/event_seq0_3d")
    ->Unit(benchmark::kMicrosecond);

// Effects 12 and 29 on the layered sample map. The wavy layer with four animation frames is
// built in the effects' scratch surface and tiled under the map's frame; the refraction ripples,
// brought to their steady state of 8 live first, move their rings over the finished frame.
enum class WaveRippleCase { kWaveLayer, kRipples };

void BM_WaveRippleFrame(benchmark::State& state, WaveRippleCase which) {
  Game* game = Game::Instance();
  if (game == nullptr || game->state == nullptr) return;
  LayeredChipMap& map = gLayered->Map();
  ::Map* const shown = game->scene;
  const std::uint32_t sceneKind = game->sceneKind;
  const std::uint32_t counterB = game->frameCounterB;
  const bool transparent = map.TransparentCopy();
  game->scene = &map;
  game->sceneKind = 0;
  void* const mark = ArenaAlloc(0);
  {
    SceneEffectParams params{};
    const std::int32_t waves[] = {300, -200, 3, 2, 5, 7, 900, -400, 0, 0, 4, 2};
    std::copy(std::begin(waves), std::end(waves), params.value);
    WaveLayerEffect* layer = nullptr;
    CircleRippleEffect* ripples = nullptr;
    if (which == WaveRippleCase::kWaveLayer) {
      layer = ArenaNew<WaveLayerEffect>(params);
      layer->Prepare();
    } else {
      ripples = ArenaNew<CircleRippleEffect>(SceneEffectParams{});
      ripples->Prepare();
      game->frameCounterB = 0;
      for (int i = 0; i < 160; ++i) {
        game->frameCounterB += 256;
        ripples->DrawLast();
      }
    }
    for (auto _ : state) {
      game->state->Time += 256;
      game->frameCounterB += 256;
      if (layer != nullptr) layer->DrawBeforeMap();
      gLayered->Frame();
      if (ripples != nullptr) ripples->DrawLast();
    }
    if (ripples != nullptr) state.counters["live"] = ripples->Ripples().LiveCount();
  }
  ArenaRelease(mark);
  map.SetTransparentCopy(transparent);
  game->frameCounterB = counterB;
  game->sceneKind = sceneKind;
  game->scene = shown;
}
BENCHMARK_CAPTURE(BM_WaveRippleFrame, wave_layer, WaveRippleCase::kWaveLayer)
    ->Name("BM_EffectFrame/wave_layer")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WaveRippleFrame, ripples, WaveRippleCase::kRipples)
    ->Name("BM_EffectFrame/ripples")
    ->Unit(benchmark::kMicrosecond);

// The distorted map-chip tiles over the busy sorted frame (24 sprites) on the sample map under
// water, so that the warped picture reaches every view tile: type 1 as the map's water texture,
// type 24 laid over every tile, two type-4 effects paired (the cross-fade each frame as the
// water texture) and type 28 over 200 flagged cells. Made for its own run and given back to the
// arena afterwards.
enum class WarpCase { kWater, kOverlay, kPair, kReplace };

class ChipWarpBench : public SortedBench {
 public:
  explicit ChipWarpBench(WarpCase which) : which_(which) {
    BuildSineTable();
    qrvtools::MapFileSpec spec = qrvtools::SampleMapSpec();
    qrvtools::MapFileCellFields water;
    water.lower = 5;  // the sample set's water chip, not opaque
    spec.FillRect(0, 0, qrvtools::kMapWriterColumns, qrvtools::kMapWriterRows, water);
    // 20 x 10 flagged cells inside the view (its cells 16..48 x 8..28).
    water.flags = 0x40;
    spec.FillRect(18, 10, 20, 10, water);
    waterMap_ = qrvtools::BuildMapFile(spec);
    ExpandMapFile(*map_, waterMap_.data(), waterMap_.size(), map_->table, 0x3001);
    map_->SetScroll(16 * 16, 8 * 16);
    map_->ResetCaches();
    // Waves and drifts on both axes; the pairs swing over 90 frames; type 28 lays under all.
    const SceneEffectParams params{{0, 300, 120, 3, 2, 1, 2, 40, 25, 0, 90, 0, 0, 0, 0, 0}};
    SceneEffectParams second = params;
    second.value[9] = 1;
    switch (which_) {
      case WarpCase::kWater:
        effects_ = {ArenaNew<ChipWarpEffect>(params)};
        break;
      case WarpCase::kOverlay:
        effects_ = {ArenaNew<ChipWarpOverlayEffect>(params)};
        break;
      case WarpCase::kPair:
        effects_ = {ArenaNew<ChipWarpLinkedEffect>(params), ArenaNew<ChipWarpLinkedEffect>(second)};
        break;
      case WarpCase::kReplace:
        second.value[0] = 1;  // mask 0x40
        effects_ = {ArenaNew<ChipReplaceEffect>(second)};
        break;
    }
    // Prepared in the game's effect list, where the pair finds each other.
    Show([this](Game& game) {
      for (SceneEffect* effect : effects_) game.effects[game.effectCount++] = effect;
      for (SceneEffect* effect : effects_) effect->Prepare();
      game.effectCount -= static_cast<std::int32_t>(effects_.size());
    });
  }

  void Frame(int step) {
    Show([&](Game& game) {
      game.frameCounterB += 256;
      for (SceneEffect* effect : effects_) effect->DrawBeforeMap();
      SortedBench::Frame(24, step);
    });
  }

 protected:
  void AfterBase() override {
    for (SceneEffect* effect : effects_) effect->DrawAfterMap();
  }

 private:
  template <typename Body>
  void Show(Body body) {
    Game* game = Game::Instance();
    if (game == nullptr) return;
    ::Map* const shown = game->scene;
    const std::uint32_t kind = game->sceneKind;
    game->scene = map_;
    game->sceneKind = 1;
    body(*game);
    game->sceneKind = kind;
    game->scene = shown;
  }

  WarpCase which_;
  std::vector<std::uint8_t> waterMap_;
  std::vector<SceneEffect*> effects_;
};

void BM_ChipWarpFrame(benchmark::State& state, WarpCase which) {
  void* const mark = ArenaAlloc(0);
  {
    ChipWarpBench bench(which);
    int step = 0;
    for (auto _ : state) bench.Frame(++step);
  }
  ArenaRelease(mark);
}
BENCHMARK_CAPTURE(BM_ChipWarpFrame, warp_water, WarpCase::kWater)
    ->Name("BM_EffectFrame/warp_water")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChipWarpFrame, warp_overlay, WarpCase::kOverlay)
    ->Name("BM_EffectFrame/warp_overlay")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChipWarpFrame, warp_pair, WarpCase::kPair)
    ->Name("BM_EffectFrame/warp_pair")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChipWarpFrame, replace_tiles, WarpCase::kReplace)
    ->Name("BM_EffectFrame/replace_tiles")
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  host::FakeClock clock(1000);
  host::ScopedClock clockScope(&clock);
  screen::BindInProcess<screen::Rgb565>(ScreenTable);
  ScreenHandles.screen = ScreenTable.InitScreen(0, 0, nullptr, true, true);
  if (ScreenHandles.screen == nullptr) return 1;
  ScreenHandles.front = ScreenTable.GetFront(ScreenHandles.screen);
  ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
  // An input library whose devices report nothing held.
  InputTable.GetKeyboard = [](InputDevices*, std::uint8_t keys[kKeyboardStateSize]) {
    std::memset(keys, 0, kKeyboardStateSize);
    return true;
  };
  InputTable.GetMouse = [](InputDevices*, DIMOUSESTATE* out) {
    *out = DIMOUSESTATE{};
    return true;
  };
  InputTable.GetStick = [](InputDevices*, DIJOYSTATE* out) {
    *out = DIJOYSTATE{};
    return true;
  };
  Settings = SettingsRecord{};
  Settings.ScreenMode = false;
  ApplyConfiguredFrame();

  char folder[] = "/tmp/qrv-field-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
  // The sample game's effect entries: the weather's mask and palette picture, the cloud layer's
  // backdrop.
  qrvtools::AddSampleEffectEntries(entries);
  AddSkyLightEntries(entries);
  qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
  AddMetaballEntries(entries);
  AddArmEntries(entries);
  AddGeometryEntries(entries);
  AddChainEntries(entries);
  AddSpriteEffectEntries(entries);
  // The ground contact effect's ring and print chips and its ring patterns.
  entries[0x6011] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildGroundChips());
  entries[0x6012] = qrvtools::ArchiveEntry::Packed(qrvtools::BuildGroundPatterns());
  AddMarkerLinesEntries(entries);
  AddLitEffectEntries(entries);
  AddLinesEntries(entries);
  qrvtools::AddSampleEventScene1Entries(entries);
  qrvtools::WriteDataFolder(folder, entries);
  DataFolder = folder;
  ArenaInit();
  if (!LoadArchiveTables()) return 1;

  {
    GameThread game;
    gGame = &game;
    SortedBench sorted;
    gSorted = &sorted;
    WeatherBench weather(false);
    gWeather = &weather;
    WeatherBench weatherWater(true);
    gWeatherWater = &weatherWater;
    LayeredBench layered;
    gLayered = &layered;
    SpriteOverlayBench spriteOverlay;
    gSpriteOverlay = &spriteOverlay;
    LightMapBench lightMap;
    gLightMap = &lightMap;
    CloudLayerBench cloudLayer;
    gCloudLayer = &cloudLayer;
    TogetherBench together;
    gTogether = &together;
    TileAnimationBench tileAnimation;
    gTileAnimation = &tileAnimation;
    ArmBench arms;
    gArms = &arms;
    benchmark::Initialize(&argc, argv);
    // Each field frame with a scene effect beside the frame goal (below 1: within it); the busy
    // frame without an effect and a frame copy for scale.
    const char* const kGoal = "BM_FrameGoal/iterations:1/manual_time";
    const std::vector<qrvbench::Comparison> comparisons = {
        {"BM_FrameCopy", "640 x 480 frame copy", kGoal},
        {"BM_SortedFrame/actors", "busy sorted frame, no effect", kGoal},
        {"BM_LightMapFrame/software", "6 light map, software", kGoal},
        {"BM_LightMapFrame/device", "6 light map, device", kGoal},
        {"BM_WaveTextureFrame", "8 wave texture, device", kGoal},
        {"BM_MetaballFrame/phase6", "10 metaballs, phase 6", kGoal},
        {"BM_MetaballFrame/phase8_glow", "10 metaballs, glow", kGoal},
        {"BM_MeshRippleFrame/software", "17 mesh ripple, software", kGoal},
        {"BM_MeshRippleFrame/device", "17 mesh ripple, device", kGoal},
        {"BM_JointedArmFrame/flash", "18 jointed arms, flash", kGoal},
        {"BM_JointedArmFrame/arms_software", "18 jointed arms, software", kGoal},
        {"BM_JointedArmFrame/arms_device", "18 jointed arms, device", kGoal},
        {"BM_CloudLayerFrame/bank", "20 cloud layer with its bank", kGoal},
        {"BM_WeatherFrame/sample_map", "23 weather, sample map", kGoal},
        {"BM_WeatherFrame/under_water", "23 weather, every tile", kGoal},
        {"BM_SkyLightFrame/software", "26 sky light, software", kGoal},
        {"BM_SkyLightFrame/device", "26 sky light, device", kGoal},
        {"BM_TileAnimationFrame/tiles", "15 tile animation, tile mode", kGoal},
        {"BM_TileAnimationFrame/own_picture", "15 tile animation, own picture (layered)", kGoal},
        {"BM_LayeredFrame/static", "layered frame, no effect", kGoal},
        {"BM_LightWeatherCloudFrame", "6 + 23 + 20 together", kGoal},
        {"BM_EffectFrame/chains", "27 sprite chains, falling, 16 splashes", kGoal},
        {"BM_EffectFrame/sprite_list", "2 sprite list, 64 emitters", kGoal},
        {"BM_EffectFrame/actor_anim", "3 animated actor", kGoal},
        {"BM_EffectFrame/ground_wading", "13 ground contact, 16 wading (layered)", kGoal},
        {"BM_EffectFrame/ground_prints", "13 ground contact, 64 prints (layered)", kGoal},
        {"BM_EffectFrame/ground_tint", "13 ground contact, 24 actors in zones", kGoal},
        {"BM_EffectFrame/marker_lines_soft", "16 marker lines, software", kGoal},
        {"BM_EffectFrame/marker_lines_3d", "16 marker lines, device", kGoal},
        {"BM_EffectFrame/leader_overlay", "31 leader overlay (layered, 24 actors)", kGoal},
        {"BM_EffectFrame/event_seq0_soft", "32 event scene 0, break (layered), software", kGoal},
        {"BM_EffectFrame/event_seq0_3d", "32 event scene 0, break (layered), device", kGoal},
        {"BM_EffectFrame/wandering_lights", "21 wandering lights under 6", kGoal},
        {"BM_EffectFrame/chip_lights", "7 chip lights (64 lit cells) under 6", kGoal},
        {"BM_EffectFrame/event_seq2_soft", "32 flight, 1,000 stars, software", kGoal},
        {"BM_EffectFrame/event_seq2_3d", "32 flight, 1,000 stars, device", kGoal},
        {"BM_EffectFrame/wave_layer", "12 wavy layer, 4 animation frames (layered)", kGoal},
        {"BM_EffectFrame/ripples", "29 refraction ripples, 8 live (layered)", kGoal},
        {"BM_EffectFrame/storm", "19 storm sky, whole band, 32 bolts", kGoal},
        {"BM_EffectFrame/disc", "30 spreading disc, full radius", kGoal},
        {"BM_EffectFrame/lightning", "5 lightning, 8 bolts", kGoal},
        {"BM_EffectFrame/pillar", "5 light pillar, 8 beams and sprite", kGoal},
        {"BM_EffectFrame/rain_soft", "14 rain, 64 glints, software", kGoal},
        {"BM_EffectFrame/rain_3d", "14 rain, 64 glints, device", kGoal},
        {"BM_EffectFrame/event_seq1_soft", "32 event scene 1, software", kGoal},
        {"BM_EffectFrame/event_seq1_3d", "32 event scene 1, device", kGoal},
        {"BM_EffectFrame/water_surface_soft", "11 water surface, stage 4, software", kGoal},
        {"BM_EffectFrame/water_surface_3d", "11 water surface, stage 4, device", kGoal},
        {"BM_EffectFrame/snow", "25 falling particles, 64 flakes", kGoal},
        {"BM_EffectFrame/wisps", "22 wisps, trails and 64 arcs", kGoal},
        {"BM_EffectFrame/warp_water", "1 warped water texture", kGoal},
        {"BM_EffectFrame/warp_overlay", "24 warped overlay on every tile", kGoal},
        {"BM_EffectFrame/warp_pair", "4 + 4 paired, cross-fade", kGoal},
        {"BM_EffectFrame/replace_tiles", "28 over 200 flagged cells", kGoal},
        {"BM_SplineEval", "30-point spline, 1,000 evaluations", "BM_LineEval"},
    };
    qrvbench::RatioReporter reporter("field frame / the 1,000 us goal", comparisons);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    gGame = nullptr;
  }
  PumpMessages();
  ScreenTable.FreeScreen(ScreenHandles.back);
  ScreenTable.FreeScreen(ScreenHandles.front);
  ScreenTable.ExitScreen(ScreenHandles.screen);
  std::filesystem::remove_all(folder);
  return 0;
}
