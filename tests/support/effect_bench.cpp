/*
 * Runs scene effects in a real Game over a sample map, draws into an in-process 16-bit screen and
 * records what happens. Construction brings up the game data, the screen, then the game, map and
 * scene; a test adds effects, starts and prepares them, runs frames, and reads back tile lists,
 * pixels, device calls, sounds and messages. The screen table, handles, mixer observer and archive
 * hooks are shared by the whole process, so two benches alive at once would disturb each other.
 * Pixel checksums and a check of the call order around an effect round it off.
 */
#include "tests/support/effect_bench.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <span>
#include <utility>

#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "game/core/audio/sound_mixer.h"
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
#include "game/field/maps/layered_chip_map.h"
#include "game/field/maps/map_file.h"
#include "game/field/maps/sorted_tile_map.h"
#include "game/field/maps/sprite_overlay_map.h"
#include "host/device3d/device3d_observer.h"
#include "host/random.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/world/world_fixture.h"
#include "tests/support/device3d_recorder.h"
#include "tests/support/golden_image.h"
#include "tools/sample_data/sample_layered_map.h"
#include "tools/sample_data/sample_maps.h"

namespace qrvtest {
namespace {

constexpr std::uint32_t kCommonArchive = 0;
constexpr std::uint32_t kSystemArchive = 1;
constexpr std::uint32_t kEffectArchive = 6;
constexpr std::uint32_t kSoundArchive = 7;
constexpr std::int32_t kViewWidth = 528;
constexpr std::int32_t kViewHeight = 336;

// The bench's own entries, over the sample game's.
std::map<FileId, qrvtools::ArchiveEntry> BenchEntries(const EffectBenchOptions& options) {
  std::map<FileId, qrvtools::ArchiveEntry> entries;
  const auto add = [&entries](std::uint32_t archive, const EntryBytes& bytes) {
    for (const auto& [index, data] : bytes) {
      entries[MakeFileId(archive, index)] = qrvtools::ArchiveEntry::Packed(data);
    }
  };
  add(kCommonArchive, options.commonEntries);
  add(kSystemArchive, options.systemEntries);
  add(kEffectArchive, options.effectEntries);
  add(kSoundArchive, options.soundEntries);
  return entries;
}

std::intptr_t IgnoreMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
  return 0;
}

using DeviceRecorder = Device3DRecorder;

// The sounds the mixer was asked to play; the observer is a plain function.
struct SoundLog {
  // Both pointers lead into the living bench, so its destructor must null them before that memory
  // goes.
  static inline std::vector<EffectBench::PlayedSound>* sounds = nullptr;
  static inline const int* frame = nullptr;
  static void Played(std::int32_t id, bool) {
    if (sounds != nullptr) sounds->push_back({id, frame != nullptr ? *frame : 0});
  }
};

// A lock that fails for one surface, for the effects' failed-lock cases.
struct FailingLock {
  // The table's own lock routine, kept so that the bench can still read a surface whose locks are
  // set to fail.
  static inline bool (*real)(SurfaceHandle*, LockInfo*) = nullptr;
  static inline SurfaceHandle* failing = nullptr;
  static bool Lock(SurfaceHandle* handle, LockInfo* out) {
    // Without the null test, a null handle would match an unset `failing` and be refused here
    // instead of reaching the real routine.
    if (handle != nullptr && handle == failing) return false;
    return real(handle, out);
  }
};

// The screen table bound to one layout's in-process routines with the 3-D device, a back
// buffer, the 528 x 336 view surface and the four textures; the world's cursor calls stay.
class BenchScreen {
 public:
  explicit BenchScreen(bool rgb565) {
    // Read before BindInProcess writes to the table and put back after it; read any later, they
    // could already be the screen's own.
    const auto getCurPos = ScreenTable.GetCurPos;
    const auto setCurPos = ScreenTable.SetCurPos;
    if (rgb565) {
      screen::BindInProcess<screen::Rgb565>(ScreenTable);
    } else {
      screen::BindInProcess<screen::Rgb555>(ScreenTable);
    }
    ScreenTable.GetCurPos = getCurPos;
    ScreenTable.SetCurPos = setCurPos;
    // Saved after binding, so it is the in-process routine, and before the wrapper goes in: the
    // other way round, FailingLock::Lock would call itself without end.
    FailingLock::real = ScreenTable.Lock;
    FailingLock::failing = nullptr;
    ScreenTable.Lock = &FailingLock::Lock;
    ScreenHandles = ScreenHandleSet{};
    ScreenHandles.screen = ScreenTable.InitScreen(0, 0, &IgnoreMessage, true, true);
    // The remaining handles stay null here, so Open() reports false and the destructor has nothing
    // to release.
    if (ScreenHandles.screen == nullptr) return;
    ScreenHandles.back = ScreenTable.GetBack(ScreenHandles.screen);
    ScreenHandles.front = ScreenTable.GetFront(ScreenHandles.screen);
    ScreenHandles.view =
        ScreenTable.CreateScreen(ScreenHandles.screen, kViewWidth, kViewHeight, false);
    for (int i = 0; i < 4; ++i) {
      ScreenHandles.textures[i] = ScreenTable.GetTexture(ScreenHandles.screen, i);
    }
    graphicstest::DiscardMessages();
  }
  ~BenchScreen() {
    // Surfaces are released before ExitScreen closes the screen they were obtained from.
    if (ScreenHandles.screen != nullptr) {
      for (SurfaceHandle* texture : ScreenHandles.textures) {
        if (texture != nullptr) ScreenTable.FreeScreen(texture);
      }
      if (ScreenHandles.view != nullptr) ScreenTable.FreeScreen(ScreenHandles.view);
      if (ScreenHandles.front != nullptr) ScreenTable.FreeScreen(ScreenHandles.front);
      if (ScreenHandles.back != nullptr) ScreenTable.FreeScreen(ScreenHandles.back);
      ScreenTable.ExitScreen(ScreenHandles.screen);
      graphicstest::DiscardMessages();
    }
    ScreenHandles = ScreenHandleSet{};
    // Later code gets the fake screen again, not a table whose Lock is still the failing wrapper.
    ScreenTable = FakeScreen::Table();
    FailingLock::failing = nullptr;
  }
  BenchScreen(const BenchScreen&) = delete;
  BenchScreen& operator=(const BenchScreen&) = delete;

  bool Open() const {
    // Covers the surfaces the bench hands to the map; a missing front buffer or texture does not
    // count as a failed open.
    return ScreenHandles.screen != nullptr && ScreenHandles.back != nullptr &&
           ScreenHandles.view != nullptr;
  }
};

}  // namespace

// Member order matters, as it is the order of construction. The world globals come up before the
// screen, which takes its cursor calls from the table, and go down after it. The device recorder
// follows the screen, so calls made while the screen opens are not in its log.
struct EffectBench::Impl {
  explicit Impl(const EffectBenchOptions& options)
      : globals(worldtest::WorldGlobals::OverGameEntries(BenchEntries(options))),
        screen(options.rgb565) {}

  worldtest::WorldGlobals globals;
  BenchScreen screen;
  DeviceRecorder device;
  std::vector<PlayedSound> sounds;
  SoundMixer::PlayObserver previousObserver = nullptr;
  std::optional<Game> game;
  Map* map = nullptr;
  // The map's files, which the map reads its chips from while it lives.
  std::vector<std::uint8_t> chipFile;
  std::vector<std::uint8_t> compositeFile;
  std::vector<std::uint8_t> mapFile;
  // game.effects holds bare pointers to these objects. Each has its own allocation, so its address
  // survives growth of the vector, and the bench's destructor resets the game before they are
  // freed.
  std::vector<std::unique_ptr<MessageSpy>> spies;
  std::vector<std::unique_ptr<PassRecorder>> recorders;
  std::vector<std::string> passLog;
  // The tile lists the last frame filled: composing swaps the map's two buffers.
  TileListBuffer* drawnLists = nullptr;
  int packedReads = 0;
};

// GoogleTest finds this function by argument lookup and prints nodes with it when a comparison
// fails.
void PrintTo(const BenchNode& node, std::ostream* out) {
  *out << (node.second ? "second " : "") << "op " << int{node.op} << " depth " << node.depth
       << " [";
  // Widening to int makes a byte of 65 print as the number 65, not as the letter A.
  for (std::size_t i = 0; i < node.operand.size(); ++i) {
    *out << (i == 0 ? "" : " ") << int{node.operand[i]};
  }
  *out << "]";
}

// Logs the id, then every word, then "payload" if the pointer is set: message 7 with first words 1
// and 2 starts the line "7 1 2". The reply is whatever `answer` holds at that moment.
bool MessageSpy::Message(std::int32_t id, EffectMessageData& data) {
  std::string line = std::to_string(id);
  for (const std::int32_t word : data.word) line += " " + std::to_string(word);
  if (data.payload != nullptr) line += " payload";
  log.push_back(line);
  return answer;
}

// The reply comes from `drawsActors`, so a recorder can stand in for an effect that draws the
// actors itself or for one that leaves them alone.
bool PassRecorder::DrawActors(Actor* const*, std::int32_t value, std::int32_t mask) {
  Add("DrawActors " + std::to_string(value) + "," + std::to_string(mask));
  return drawsActors;
}

bool PassRecorder::Message(std::int32_t id, EffectMessageData&) {
  Add("Message " + std::to_string(id));
  return true;
}

EffectBench::EffectBench(EffectBenchOptions options)
    : options_(std::move(options)), impl_(std::make_unique<Impl>(options_)) {
  // An EXPECT records the failure and carries on, so construction finishes even without a screen;
  // RunFrames therefore tests the screen handle again.
  EXPECT_TRUE(impl_->screen.Open()) << "the in-process screen did not open";
  SeedRandom(options_.seed);
  Settings.EnableDirect3D = options_.enable3D;
  // The visible window is 512 x 320 at (16, 16), which makes its right and bottom edges 528 and
  // 336, the size of the view surface.
  ViewRect = RECT{16, 16, 16 + 512, 16 + 320};
  impl_->sounds.clear();
  SoundLog::sounds = &impl_->sounds;
  // Points at a member of this object, so the bench has to stay at one address while the observer
  // is installed.
  SoundLog::frame = &frame_;
  impl_->previousObserver = Mixer.SetPlayObserver(&SoundLog::Played);
  // The hook captures a bare pointer to Impl and counts each feed call; the destructor empties the
  // hooks while Impl still exists.
  SetArchiveHooks({.feed = [impl = impl_.get()] { ++impl->packedReads; }, .wait = {}});

  Game& game = impl_->game.emplace();
  game.SetMode(kModeField);
  // As a scene load begins: the scene's arena, the main chip set of 2,048 chips, the marks.
  game.ResetScene();
  game.state->Time = 0;
  game.frameCounterA = 0;
  game.frameCounterB = 0;
  game.sceneKind = static_cast<std::uint32_t>(options_.sceneKind);

  // A map supplied by the test is taken as it is: no files are attached and no scroll bounds are
  // set, but it still gets its surfaces and scroll position below.
  Map* map = options_.customMap;
  if (map == nullptr) {
    if (options_.sceneKind == 0) {
      // The map is allocated from the scene's arena, so ResetScene has to run first, and the bench
      // never deletes the map itself.
      auto* layered = ArenaNew<LayeredChipMap>();
      layered->Init();
      impl_->chipFile = qrvtools::BuildMapChipFile(qrvtools::SampleLayeredChips());
      impl_->compositeFile =
          qrvtools::BuildCompositeFile(std::vector<qrvtools::CompositeFields>(1));
      impl_->mapFile =
          qrvtools::BuildMapFile(options_.mapSpec.value_or(qrvtools::SampleLayeredMapSpec()));
      layered->AttachFiles(impl_->chipFile, impl_->compositeFile, impl_->mapFile);
      map = layered;
    } else {
      SortedTileMap* sortedMap = nullptr;
      if (options_.sceneKind == 2) {
        sortedMap = ArenaNew<SpriteOverlayMap>();
      } else {
        // Kind 1 draws actors relative to the view, as the scene loader sets it up.
        const POINT offset =
            options_.sceneKind == 1 ? POINT{-ViewRect.left, -ViewRect.top} : POINT{0, 0};
        // With the view rectangle at (16, 16), kind 1 passes -16, -16; the other kinds that reach
        // this line pass 0, 0.
        sortedMap = ArenaNew<SortedTileMap>(offset.x, offset.y);
      }
      sortedMap->Init();
      impl_->chipFile = qrvtools::BuildMapChipFile(qrvtools::SampleMapChips());
      impl_->compositeFile = qrvtools::BuildCompositeFile(qrvtools::SampleComposites());
      impl_->mapFile = qrvtools::BuildMapFile(options_.mapSpec.value_or(qrvtools::SampleMapSpec()));
      AttachMapChips(sortedMap->table, impl_->chipFile.data(), impl_->chipFile.size());
      AttachComposites(sortedMap->table, impl_->compositeFile.data(), impl_->compositeFile.size());
      // Expansion is given the map's table, so the chips and composites are attached to it
      // beforehand.
      ExpandMapFile(*sortedMap, impl_->mapFile.data(), impl_->mapFile.size(), sortedMap->table,
                    0x3001);
      map = sortedMap;
    }
    map->SetScrollBounds(0, 0, 2048, 1600);
  }
  map->viewSurface = ScreenHandles.view;
  map->backSurface = ScreenHandles.back;
  map->SetScroll(options_.scrollX, options_.scrollY);
  game.scene = map;
  impl_->map = map;
  // Comes last, when game.scene already points at a map with its surfaces and scroll position.
  game.SceneAfterLoad();
}

// Everything that points into the bench is detached first, so that no callback can reach it during
// the rest of the teardown.
EffectBench::~EffectBench() {
  Mixer.SetPlayObserver(impl_->previousObserver);
  SetArchiveHooks({});
  SoundLog::sounds = nullptr;
  SoundLog::frame = nullptr;
  // The game and its map go before the screen they draw on, and the layer the field mode made
  // goes with the view through the screen's own table.
  impl_->game.reset();
  FreeViewSurfaces();
}

Game& EffectBench::game() { return *impl_->game; }

Map& EffectBench::map() { return *impl_->map; }

// Null for a map that is not a SortedTileMap, such as the layered one of kind 0; the tile list
// readers below test for that.
SortedTileMap* EffectBench::sorted() { return impl_->map->AsSortedTileMap(); }

// Growth of the count shows whether the game accepted the effect, and a new one is taken from the
// end: a count going from 2 to 3 returns effects[2]. If the count did not grow, the result is
// null.
SceneEffect* EffectBench::AddEffect(std::int32_t type, const SceneEffectParams& params) {
  Game& game = *impl_->game;
  const std::int32_t before = game.effectCount;
  game.AddEffect(type, params);
  return game.effectCount > before ? game.effects[game.effectCount - 1] : nullptr;
}

// Puts an object straight into the game's array without creating it by type; the caller keeps
// ownership. ASSERT_LT returns early when the array is full, so the effect is then left out and
// the test fails.
void EffectBench::AddEffectObject(SceneEffect* effect) {
  Game& game = *impl_->game;
  ASSERT_LT(game.effectCount, kMaxSceneEffects);
  game.effects[game.effectCount++] = effect;
}

MessageSpy& EffectBench::AddMessageSpy() {
  impl_->spies.push_back(std::make_unique<MessageSpy>());
  AddEffectObject(impl_->spies.back().get());
  return *impl_->spies.back();
}

PassRecorder& EffectBench::AddPassRecorder(const std::string& name) {
  impl_->recorders.push_back(std::make_unique<PassRecorder>(impl_->passLog, name));
  AddEffectObject(impl_->recorders.back().get());
  return *impl_->recorders.back();
}

std::vector<std::string>& EffectBench::passLog() { return impl_->passLog; }

std::int32_t EffectBench::AddActor(std::uint16_t x, std::uint16_t y, std::uint16_t z,
                                   std::uint16_t status, std::uint16_t pattern) {
  // The descriptor takes the pattern before the status, the reverse of this method's parameters.
  const ActorDescriptor descriptor{x, y, z, pattern, 0, status, 0, 0};
  // The game's result is one above the index returned here: 1 becomes 0, and 0 becomes -1.
  return impl_->game->AddActor(descriptor, false) - 1;
}

void EffectBench::StartEffects() { impl_->game->StartEffects(); }

// Belongs between StartEffects and RunFrames. Marking the whole map for redrawing and resetting
// its caches keeps the first frame from relying on anything drawn earlier.
void EffectBench::PrepareEffects() {
  Game& game = *impl_->game;
  game.PrepareEffects();
  game.BuildDrawList();
  impl_->map->redrawAll = 1;
  impl_->map->ResetCaches();
}

bool EffectBench::SendMessage(std::int32_t id, std::int32_t w0, std::int32_t w1, std::int32_t w2,
                              std::int32_t w3, std::int32_t* word0) {
  EffectMessageData data{};
  data.word[0] = w0;
  data.word[1] = w1;
  data.word[2] = w2;
  data.word[3] = w3;
  const bool passed = impl_->game->SendEffectMessage(id, data);
  // The effects receive `data` by reference and may write an answer into it, so word 0 is copied
  // out after the send, whether or not the message passed.
  if (word0 != nullptr) *word0 = data.word[0];
  return passed;
}

// RunFrames adds its step before it draws, so a time of 100 set here followed by one frame of step
// 1 is drawn at 101.
void EffectBench::SetClock(std::uint32_t time, std::uint32_t a, std::uint32_t b) {
  Game& game = *impl_->game;
  game.state->Time = time;
  game.frameCounterA = a;
  game.frameCounterB = b;
}

void EffectBench::SetEnable3D(bool on) { Settings.EnableDirect3D = on; }

// The step moves the clocks, not the frame number: 3 frames of step 2 add 6 to the time and to
// both counters, but 3 to `frame_`. Sounds are stamped with `frame_`, which rises before drawing,
// so they carry the number of the frame that played them.
void EffectBench::RunFrames(int n, std::uint32_t step) {
  Game& game = *impl_->game;
  for (int i = 0; i < n; ++i) {
    game.state->Time += step;
    game.frameCounterA += step;
    game.frameCounterB += step;
    ++frame_;
    game.BuildDrawList();
    SortedTileMap* tiles = sorted();
    // Must be read before DrawScene, which swaps the buffers; afterwards `tiles->lists` would no
    // longer be the one this frame filled.
    TileListBuffer* lists = tiles != nullptr ? tiles->lists : nullptr;
    game.DrawScene(0, 0);
    impl_->drawnLists = lists;
    if (ScreenHandles.screen != nullptr) ScreenTable.EndScene(ScreenHandles.screen);
  }
}

void EffectBench::OpenPictureView() { impl_->game->OpenPictureView(0, 0, 0); }

void EffectBench::ClosePictureView() { impl_->game->ClosePictureView(); }

// One surface can fail at a time; passing null lets every lock through again.
void EffectBench::FailLocksOf(SurfaceHandle* surface) { FailingLock::failing = surface; }

void EffectBench::SeedRandom(std::uint32_t seed) { host::SeedRandom(seed); }

// Row and column count from the top left cell of the view. The cell is found with the map's
// present scroll, so the scroll must not have moved since the frame was drawn. Cells outside the
// ring and maps without tile lists give an empty result.
std::vector<BenchNode> EffectBench::NodesAt(std::int32_t row, std::int32_t column) {
  std::vector<BenchNode> nodes;
  SortedTileMap* tiles = sorted();
  if (tiles == nullptr || row < 0 || row >= kTileRows || column < 0 || column >= kTileColumns) {
    return nodes;
  }
  // Before the first frame there is no drawn buffer, so the map's current one is used.
  const TileListBuffer* lists = impl_->drawnLists != nullptr ? impl_->drawnLists : tiles->lists;
  if (lists == nullptr) return nodes;
  // The lists are a ring over the map's cells, as the map addresses them.
  const TileListHead& head = lists->heads[Mod(FloorDiv16(tiles->scrollY) + row, kTileRows)]
                                         [Mod(FloorDiv16(tiles->scrollX) + column, kTileColumns)];
  // The cell's first list is returned whole, then its second, each in link order; the flag in the
  // node tells them apart.
  for (const bool second : {false, true}) {
    std::uint16_t i = second ? head.second : head.first;
    // A list never holds more nodes than the buffer; a longer walk is a loop.
    for (int guard = 0; i != kNoNode && guard < kTileNodeCount; ++guard) {
      const TileNode& node = lists->nodes[i];
      // The 16 operand bytes are copied, so the result stays valid when a later frame refills the
      // buffer.
      nodes.push_back(BenchNode{
          node.op, node.depth, std::vector<std::uint8_t>(node.operand, node.operand + 16), second});
      i = node.next;
    }
  }
  return nodes;
}

std::uint32_t EffectBench::NodesUsed() {
  SortedTileMap* tiles = sorted();
  if (tiles == nullptr) return 0;
  const TileListBuffer* lists = impl_->drawnLists != nullptr ? impl_->drawnLists : tiles->lists;
  return lists != nullptr ? lists->count : 0;
}

std::vector<std::uint16_t> EffectBench::BackPixels(const RECT& area) {
  std::vector<std::uint16_t> pixels;
  LockInfo back{};
  // Goes past the failing wrapper, so the picture can be read even while FailLocksOf names the
  // back buffer. A lock that really fails gives an empty vector.
  if (ScreenHandles.back == nullptr || !FailingLock::real(ScreenHandles.back, &back)) {
    return pixels;
  }
  // One block for the whole area: grown row by row, a frame's copy was most of a recorded run's
  // time under the address sanitizer.
  pixels.reserve(static_cast<std::size_t>(std::max(0, area.right - area.left)) *
                 static_cast<std::size_t>(std::max(0, area.bottom - area.top)));
  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    // The pitch counts pixels, not bytes: with a pitch of 640, row 2 starts 1280 pixels in.
    // Nothing is clipped, so the area has to lie inside the buffer.
    const std::uint16_t* row = back.bits + static_cast<std::size_t>(y) * back.pitch;
    pixels.insert(pixels.end(), row + area.left, row + area.right);
  }
  ScreenTable.Unlock(&back);
  return pixels;
}

std::uint64_t EffectBench::BackChecksum(const RECT& area) {
  // The sum of the pixels where they are; the same as the sum of BackPixels(area).
  LockInfo back{};
  if (ScreenHandles.back == nullptr || !FailingLock::real(ScreenHandles.back, &back)) {
    // An empty area never touches the null pointer and yields the hash's starting value, the same
    // as hashing no pixels.
    return Fnv1a64(nullptr, 0, RECT{0, 0, 0, 0});
  }
  const std::uint64_t sum = Fnv1a64(back.bits, back.pitch, area);
  ScreenTable.Unlock(&back);
  return sum;
}

std::vector<std::string>& EffectBench::deviceLog() { return impl_->device.log; }

std::vector<EffectBench::PlayedSound>& EffectBench::sounds() { return impl_->sounds; }

int EffectBench::packedReads() const { return impl_->packedReads; }

// 64-bit FNV-1a over the area's pixels, row by row; the product wraps modulo 2^64 by design.
// Pixels between the area's right edge and the pitch are not hashed, so equal pictures in buffers
// of different pitch agree.
std::uint64_t Fnv1a64(const std::uint16_t* pixels, int pitch, const RECT& area) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  const auto mix = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001B3ull;
  };
  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    const std::uint16_t* row = pixels + static_cast<std::size_t>(y) * pitch;
    for (std::int32_t x = area.left; x < area.right; ++x) {
      // Low byte first by shifting, so the sum does not depend on the machine's byte order: 0xF81F
      // is mixed as 0x1F, then 0xF8.
      mix(static_cast<std::uint8_t>(row[x]));
      mix(static_cast<std::uint8_t>(row[x] >> 8));
    }
  }
  return hash;
}

::testing::AssertionResult ChecksumMatches(const std::string& name, std::uint64_t expected,
                                           const std::uint16_t* pixels, int pitch, const RECT& area,
                                           bool rgb565) {
  const std::uint64_t actual = Fnv1a64(pixels, pitch, area);
  if (actual == expected) return ::testing::AssertionSuccess();
  // The layout is part of the name, so a 565 and a 555 failure of one test do not overwrite each
  // other.
  const std::string file = name + (rgb565 ? "_565.ppm" : "_555.ppm");
  // Starts at the area's corner but keeps the full pitch: top 16, left 16 and pitch 640 give an
  // offset of 16 * 640 + 16 = 10256 pixels.
  const Image16 image{pixels + static_cast<std::size_t>(area.top) * pitch + area.left,
                      area.right - area.left, area.bottom - area.top, pitch, rgb565};
  // The temporary stream closes at the end of this statement, so the picture is complete before
  // the message names it.
  std::ofstream(file, std::ios::binary) << ToPpm(image);
  char text[64];
  std::snprintf(text, sizeof text, "0x%016llX, expected 0x%016llX",
                static_cast<unsigned long long>(actual), static_cast<unsigned long long>(expected));
  return ::testing::AssertionFailure() << name << ": checksum " << text << "; the area is in "
                                       << std::filesystem::absolute(file).string();
}

std::vector<std::string> NeighbourPasses(EffectBench& bench, std::int32_t type,
                                         const SceneEffectParams& params,
                                         const std::function<void(SceneEffect&)>& armed) {
  // The effect is placed between two recorders, whose shared log shows which calls reach the
  // effects on either side of it. If the effect cannot be added, the result is an empty log.
  bench.AddPassRecorder("before");
  SceneEffect* effect = bench.AddEffect(type, params);
  if (effect == nullptr) return {};
  bench.AddPassRecorder("after");
  bench.StartEffects();
  // Runs after Start and before Prepare, so a test can put the effect into the state it wants for
  // the frame.
  if (armed) armed(*effect);
  bench.PrepareEffects();
  bench.RunFrames(1);
  bench.SendMessage(999);
  std::vector<std::string> log = bench.passLog();
  for (std::string& line : log) {
    // Cuts the arguments off, so "before DrawActors 3,5" becomes "before DrawActors" and the
    // comparison does not depend on their values.
    if (line.find("DrawActors") != std::string::npos) line = line.substr(0, line.rfind(' '));
  }
  return log;
}

std::vector<std::string> ExpectedNeighbourPasses(bool drawsActors) {
  std::vector<std::string> log;
  for (const char* slot : {"Start", "Prepare", "DrawBeforeMap", "DrawAfterMap", "DrawActors",
                           "DrawAfterActors", "DrawLast", "Message 999"}) {
    log.push_back(std::string("before ") + slot);
    // An effect that draws the actors ends that pass, so the recorder after it is not asked: 15
    // lines instead of 16 over the eight slots.
    if (!(drawsActors && std::string(slot) == "DrawActors")) {
      log.push_back(std::string("after ") + slot);
    }
  }
  return log;
}

}  // namespace qrvtest
