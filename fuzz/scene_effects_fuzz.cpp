// scene_effects: the scene effects on a sandbox field. A game object in field mode over a data
// folder written once (the sample entries with the effects' files from the effect writers) draws
// on the in-process RGB565 routines with the CPU 3-D device; its back buffer and the 528x336
// view are canary targets whose borders must stay untouched, every primitive list reaching the
// device must hold finite coordinates, and each frame may make only a bounded number of screen
// calls. The input, read front to back (bytes it lacks read as 0):
//   u8 set-up: bits 0-1 the scene kind (0 layered chip map, 1 and 3 sorted tile map, 2 sprite
//     overlay), bit 2 the device path (EnableDirect3D), bit 3 the view at (512, 240) (else at
//     the map's corner);
//   u8 effects (1..4), each: u8 type (an index into kEffectTypes), u8 parameter count (0..16)
//     and that many i32 parameters;
//   u8 actors (0..6), each: i16 x, y, z, u16 status, i32 spot radius, spot intensity;
// then Start and Prepare run as a scene load does, and operations follow until the input ends
// (at most kMaxOperations), each a u8 kind:
//   0 message: u8 id choice (below kMessageIds: that id; else an i32 id), four i32 words, no
//     payload, as scripts send them;
//   1 clock jump: u32 added to the time and both frame counters;
//   2 frames: u8 count (1..4) and u16 step, each frame built and drawn through the map;
//   3 actor field: u8 actor, u8 field, i32 value;
//   4 the device path switched;
//   5 an effect added mid-scene (as script command 125 does, without Start or Prepare);
//   other: ignored.
// The frames of one input are bounded by kMaxFrames, so an input runs well under a second.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "drivers/contracts/screen_records.h"
#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "fuzz/canary_target.h"
#include "fuzz/checked_surfaces.h"
#include "fuzz/require.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/program/run_pass.h"
#include "game/core/state/actor.h"
#include "game/core/state/game_state.h"
#include "game/core/world/actor_links.h"
#include "game/core/world/game.h"
#include "game/effects/base/effect_message.h"
#include "game/effects/base/scene_effect.h"
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/map_file.h"
#include "game/field/maps/sorted_tile_map.h"
#include "game/field/maps/sprite_overlay_map.h"
#include "host/clock.h"
#include "host/random.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"
#include "tools/effect_writers/effect_grids.h"
#include "tools/effect_writers/tile_animation_writer.h"
#include "tools/map_writers/map_writer.h"
#include "tools/sample_data/sample_data.h"
#include "tools/sample_data/sample_layered_map.h"
#include "tools/sample_data/sample_maps.h"
#include "tools/window_resources/window_resources.h"

namespace {

// The effect types the input chooses from; a new type is one more entry.
constexpr std::int32_t kEffectTypes[] = {
    6,   // light map
    10,  // metaballs
    15,  // tile animation
};
constexpr std::size_t kEffectTypeCount = sizeof kEffectTypes / sizeof kEffectTypes[0];

// The ids the effects answer, so that most messages reach a handler; any other i32 is possible.
constexpr std::int32_t kMessageIds[] = {0,   3,   7,   8,   9,   10,  11,  12,  257, 258,
                                        259, 260, 261, 268, 269, 272, 273, 276, 277, 279};
constexpr std::size_t kMessageIdCount = sizeof kMessageIds / sizeof kMessageIds[0];

constexpr int kMaxEffects = 4;
constexpr int kMaxInputActors = 6;
constexpr int kMaxOperations = 32;
constexpr int kMaxFrames = 12;
constexpr int kMaxFramesAnOperation = 4;
// Screen calls a frame may make: a tile list node for each of the 33 x 21 tiles several times
// over, the effects' locks and lists; an endless loop in a pass goes far past it.
constexpr int kMaxScreenCallsAFrame = 200'000;
constexpr std::int32_t kViewWidth = 528;
constexpr std::int32_t kViewHeight = 336;

std::intptr_t IgnoreMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
  return 0;
}

// Reads the input front to back; out of bytes, every read is 0.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::uint32_t Byte() { return at < size ? data[at++] : 0; }
  std::uint32_t U16() { return Byte() | Byte() << 8; }
  std::uint32_t U32() { return U16() | U16() << 16; }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  bool Done() const { return at >= size; }
};

// The back buffer and the view as canary targets; textures and other surfaces are the screen's.
CanaryTarget* backCanary = nullptr;
CanaryTarget* viewCanary = nullptr;
SurfaceHandle* viewHandle = nullptr;
bool (*realLock)(SurfaceHandle*, LockInfo*) = nullptr;
bool (*realUnlock)(LockInfo*) = nullptr;
ScreenResult (*realDrawPrimitives)(ScreenRecord*, const PrimitiveList*) = nullptr;
bool (*realDrawPrimitivesEmu)(ScreenRecord*, const PrimitiveList*) = nullptr;
void (*realDrawMetaballs)(MetaballParams) = nullptr;
int screenCalls = 0;

void CountCall() { Require(++screenCalls <= kMaxScreenCallsAFrame); }

LockInfo LockOf(SurfaceHandle* handle) {
  CountCall();
  Require(handle != nullptr);
  if (handle == ScreenHandles.back) {
    LockInfo info = *backCanary->Info();
    info.handle = handle;
    return info;
  }
  if (handle == viewHandle) {
    LockInfo info = *viewCanary->Info();
    info.handle = handle;
    info.width = kViewWidth;
    info.height = kViewHeight;
    return info;
  }
  // Another surface of the screen (a texture): its own pixels, not held locked.
  LockInfo info{};
  Require(realLock(handle, &info));
  realUnlock(&info);
  return info;
}

void RequireFinite(const PrimitiveList* list) {
  Require(list != nullptr);
  if (list->vertices == nullptr) return;
  for (std::int32_t i = 0; i < list->vertexCount; ++i) {
    const D3DTLVERTEX& v = list->vertices[i];
    Require(std::isfinite(v.sx) && std::isfinite(v.sy) && std::isfinite(v.sz) &&
            std::isfinite(v.rhw) && std::isfinite(v.tu) && std::isfinite(v.tv));
  }
}

void InstallScreen() {
  screen::BindInProcess<screen::Rgb565>(ScreenTable);
  ScreenHandles = ScreenHandleSet{};
  ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &IgnoreMessage, true, true);
  Require(ScreenHandles.screen != nullptr);
  ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
  ScreenHandles.front = ScreenTable.GetFront(ScreenHandles.screen);
  viewHandle = ScreenTable.CreateScreen(ScreenHandles.screen, kViewWidth, kViewHeight, false);
  ScreenHandles.view = viewHandle;
  for (int i = 0; i < 4; ++i) {
    ScreenHandles.textures[i] = ScreenTable.GetTexture(ScreenHandles.screen, i);
  }
  Require(ScreenHandles.back != nullptr && viewHandle != nullptr);
  backCanary = new CanaryTarget;
  viewCanary = new CanaryTarget;
  realLock = ScreenTable.Lock;
  realUnlock = ScreenTable.Unlock;
  InstallCheckedSurfaces(&LockOf);
  // The field mode's own view and layer are the sandbox's view.
  ScreenTable.CreateScreen = [](ScreenRecord*, std::uint32_t, std::uint32_t,
                                bool) -> SurfaceHandle* { return viewHandle; };
  ScreenTable.FreeScreen = [](SurfaceHandle*) {};
  ScreenTable.SetCurPos = [](ScreenRecord*, const POINT*) { return true; };
  ScreenTable.GetCurPos = [](ScreenRecord*, POINT* out) {
    *out = POINT{0, 0};
    return out;
  };
  realDrawPrimitives = ScreenTable.DrawPrimitives;
  ScreenTable.DrawPrimitives = [](ScreenRecord* record, const PrimitiveList* list) {
    CountCall();
    RequireFinite(list);
    return realDrawPrimitives(record, list);
  };
  realDrawPrimitivesEmu = ScreenTable.DrawPrimitivesEmu;
  ScreenTable.DrawPrimitivesEmu = [](ScreenRecord* record, const PrimitiveList* list) {
    CountCall();
    RequireFinite(list);
    return realDrawPrimitivesEmu(record, list);
  };
  realDrawMetaballs = ScreenTable.DrawMetaballs;
  ScreenTable.DrawMetaballs = [](MetaballParams params) {
    CountCall();
    realDrawMetaballs(params);
  };
}

// A small looping animation for every tile-animation file id: a bar moving over a strip.
std::vector<std::uint8_t> TileAnimationFile() {
  std::vector<qrvtools::TileAnimationPicture> frames(3);
  for (int f = 0; f < 3; ++f) {
    frames[f].Fill(0, 304, 512, 16, 0x001F);
    frames[f].Fill(32 + 16 * f, 96, 32, 16, 0x7C00);
  }
  return qrvtools::BuildTileAnimation(frames);
}

std::vector<std::uint8_t> GlowRows() {
  std::vector<qrvtools::GlowRow> rows(16);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t i = 0; i < qrvtools::kGlowRowBytes; ++i) {
      rows[r][i] = static_cast<std::uint8_t>(r * 16 + i * 3);
    }
  }
  return qrvtools::BuildGlowRows(rows);
}

// An image resource: the size, RGB555 pixels, alphas 0..32.
std::vector<std::uint8_t> Image(std::int32_t width, std::int32_t height, std::uint8_t alpha) {
  std::vector<std::uint8_t> out;
  for (const std::int32_t v : {width, height}) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  for (std::int32_t i = 0; i < width * height; ++i) {
    out.push_back(static_cast<std::uint8_t>(i * 5));
    out.push_back(static_cast<std::uint8_t>(i >> 3 & 0x7F));
  }
  for (std::int32_t i = 0; i < width * height; ++i) out.push_back(alpha);
  return out;
}

struct Sandbox {
  Sandbox() {
    std::map<FileId, qrvtools::ArchiveEntry> entries = qrvtools::SampleEntries();
    qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
    const std::vector<std::uint8_t> animation = TileAnimationFile();
    for (const FileId id : {0x6021, 0x6025, 0x6033, 0x6034, 0x6035}) {
      entries[id] = qrvtools::ArchiveEntry::Packed(animation);
    }
    // The metaballs' sounds, silent.
    for (FileId id = qrvtools::kLastSystemSound + 1; id <= 0x706F; ++id) {
      if (entries.count(id) == 0)
        entries[id] = qrvtools::ArchiveEntry::Raw(qrvtools::SilentSystemSound());
    }
    entries[0x6045] = qrvtools::ArchiveEntry::Packed(Image(16, 16, 32));
    entries[0x6046] = qrvtools::ArchiveEntry::Packed(GlowRows());
    entries[0x6047] = qrvtools::ArchiveEntry::Packed(Image(256, 1, 16));
    qrvtools::WriteDataFolder(folder.Path(), entries);
    DataFolder = folder.Path();
    InstallScreen();
    ArenaInit();
    Require(LoadArchiveTables());
    ViewRect = RECT{16, 16, 16 + 512, 16 + 320};
    sortedChips = qrvtools::BuildMapChipFile(qrvtools::SampleMapChips());
    sortedComposites = qrvtools::BuildCompositeFile(qrvtools::SampleComposites());
    sortedMap = qrvtools::BuildMapFile(qrvtools::SampleMapSpec());
    layeredChips = qrvtools::BuildMapChipFile(qrvtools::SampleLayeredChips());
    layeredComposites = qrvtools::BuildCompositeFile(std::vector<qrvtools::CompositeFields>(1));
    layeredMap = qrvtools::BuildMapFile(qrvtools::SampleLayeredMapSpec());
    game = new Game();
    game->SetMode(kModeField);
  }

  // A fresh scene of `kind` with its map, as the scene loader leaves it.
  void NewScene(std::uint32_t kind, POINT scroll) {
    game->ResetScene();
    game->state->Time = 0;
    game->frameCounterA = 0;
    game->frameCounterB = 0;
    game->sceneKind = kind;
    Map* map = nullptr;
    if (kind == 0) {
      auto* layered = ArenaNew<LayeredChipMap>();
      layered->Init();
      layered->AttachFiles(layeredChips, layeredComposites, layeredMap);
      map = layered;
    } else {
      SortedTileMap* tiles = nullptr;
      if (kind == 2) {
        tiles = ArenaNew<SpriteOverlayMap>();
      } else {
        const POINT offset = kind == 1 ? POINT{-ViewRect.left, -ViewRect.top} : POINT{0, 0};
        tiles = ArenaNew<SortedTileMap>(offset.x, offset.y);
      }
      tiles->Init();
      AttachMapChips(tiles->table, sortedChips.data(), sortedChips.size());
      AttachComposites(tiles->table, sortedComposites.data(), sortedComposites.size());
      ExpandMapFile(*tiles, sortedMap.data(), sortedMap.size(), tiles->table, 0x3001);
      map = tiles;
    }
    map->SetScrollBounds(0, 0, 2048, 1600);
    map->viewSurface = viewHandle;
    map->backSurface = ScreenHandles.back;
    map->SetScroll(scroll.x, scroll.y);
    game->scene = map;
    game->SceneAfterLoad();
  }

  host::FakeClock clock{5000};
  host::ScopedClock clockScope{&clock};
  qrvtest::TempFolder folder;
  std::vector<std::uint8_t> sortedChips;
  std::vector<std::uint8_t> sortedComposites;
  std::vector<std::uint8_t> sortedMap;
  std::vector<std::uint8_t> layeredChips;
  std::vector<std::uint8_t> layeredComposites;
  std::vector<std::uint8_t> layeredMap;
  Game* game = nullptr;
};

void AddEffect(Game& game, Reader& in) {
  const std::int32_t type = kEffectTypes[in.Byte() % kEffectTypeCount];
  SceneEffectParams params{};
  const std::uint32_t count = in.Byte() % 17;
  for (std::uint32_t i = 0; i < count; ++i) params.value[i] = in.I32();
  game.AddEffect(type, params);
}

void SetActorField(Actor& actor, std::uint32_t field, std::int32_t value) {
  switch (field % 10) {
    case 0:
      actor.X = value;
      break;
    case 1:
      actor.Y = value;
      break;
    case 2:
      actor.Z = value;
      break;
    case 3:
      actor.DispPosX = value;
      break;
    case 4:
      actor.DispPosY = value;
      break;
    case 5:
      actor.DispPosZ = value;
      break;
    case 6:
      actor.Status = value;
      break;
    case 7:
      actor.SpotRadius = value;
      break;
    case 8:
      actor.SpotIntensity = value;
      break;
    default:
      actor.PtnNo = value;
      break;
  }
}

void Frame(Game& game, std::uint32_t step) {
  game.state->Time += step;
  game.frameCounterA += step;
  game.frameCounterB += step;
  screenCalls = 0;
  game.BuildDrawList();
  game.DrawScene(0, 0);
  ScreenTable.EndScene(ScreenHandles.screen);
  backCanary->RequireUnchangedOutside(RECT{0, 0, 640, 480});
  viewCanary->RequireUnchangedOutside(RECT{0, 0, kViewWidth, kViewHeight});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Sandbox sandbox;
  Game& game = *sandbox.game;
  Reader in{data, size};
  host::SeedRandom(1);

  const std::uint32_t setup = in.Byte();
  Settings.EnableDirect3D = (setup & 4) != 0;
  // Bit 3 scrolls the view over the metaballs' scene.
  sandbox.NewScene(setup & 3, (setup & 8) != 0 ? POINT{512, 240} : POINT{0, 0});

  const std::uint32_t effects = 1 + in.Byte() % kMaxEffects;
  for (std::uint32_t i = 0; i < effects; ++i) AddEffect(game, in);
  const std::uint32_t actors = in.Byte() % (kMaxInputActors + 1);
  for (std::uint32_t i = 0; i < actors; ++i) {
    const auto x = static_cast<std::uint16_t>(in.I16());
    const auto y = static_cast<std::uint16_t>(in.I16());
    const auto z = static_cast<std::uint16_t>(in.I16());
    const auto status = static_cast<std::uint16_t>(in.U16());
    const ActorDescriptor descriptor{x, y, z, 0, 0, status, 0, 0};
    const std::int32_t index = game.AddActor(descriptor, false) - 1;
    const std::int32_t radius = in.I32();
    const std::int32_t intensity = in.I32();
    if (index >= 0 && game.actors != nullptr && game.actors[index] != nullptr) {
      game.actors[index]->SpotRadius = radius;
      game.actors[index]->SpotIntensity = intensity;
    }
  }
  game.StartEffects();
  game.PrepareEffects();
  game.BuildDrawList();
  game.scene->redrawAll = 1;
  game.scene->ResetCaches();

  int frames = 0;
  for (int op = 0; op < kMaxOperations && !in.Done() && frames < kMaxFrames; ++op) {
    switch (in.Byte()) {
      case 0: {
        const std::uint32_t choice = in.Byte();
        const std::int32_t id = choice < kMessageIdCount ? kMessageIds[choice] : in.I32();
        EffectMessageData message{};
        for (std::int32_t& word : message.word) word = in.I32();
        game.SendEffectMessage(id, message);
        break;
      }
      case 1: {
        const std::uint32_t jump = in.U32();
        game.state->Time += jump;
        game.frameCounterA += jump;
        game.frameCounterB += jump;
        break;
      }
      case 2: {
        const int count = 1 + static_cast<int>(in.Byte() % kMaxFramesAnOperation);
        const std::uint32_t step = in.U16();
        for (int i = 0; i < count && frames < kMaxFrames; ++i, ++frames) Frame(game, step);
        break;
      }
      case 3: {
        const std::int32_t count = game.actorCount;
        const std::uint32_t actor = in.Byte();
        const std::uint32_t field = in.Byte();
        const std::int32_t value = in.I32();
        if (count > 0 && game.actors != nullptr) {
          Actor* chosen = game.actors[actor % static_cast<std::uint32_t>(count)];
          if (chosen != nullptr) SetActorField(*chosen, field, value);
        }
        break;
      }
      case 4:
        Settings.EnableDirect3D = !Settings.EnableDirect3D;
        break;
      case 5:
        AddEffect(game, in);
        break;
      default:
        break;
    }
  }
  // At least one frame, so every input draws its effects.
  if (frames == 0) Frame(game, 256);

  backCanary->RestoreInside(RECT{0, 0, 640, 480});
  viewCanary->RestoreInside(RECT{0, 0, kViewWidth, kViewHeight});
  return 0;
}
