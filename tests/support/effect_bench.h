#pragma once

// The scene effects' test bench: a real game object in field mode on the in-process screen
// routines of one layout with the CPU 3-D device, a real map of a chosen scene kind, the effect
// list, the clock and frame counters under the test's control, the data archives written on the
// spot through the archive writer, and recorders of what the effects did (tile nodes, device
// calls, sounds, messages). Frames run through the map's own DrawFrame, so the effect passes
// run in the map's order.
//
// One bench at a time: it installs process-wide tables and the game object's instance.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "game/effects/base/scene_effect.h"
#include "tools/map_writers/map_writer.h"

class Game;
class Map;
class SortedTileMap;

namespace qrvtest {

// Archive entries by index: the bytes are packed by the archive writer and read back by the
// game's own reader.
using EntryBytes = std::map<std::uint32_t, std::vector<std::uint8_t>>;

struct EffectBenchOptions {
  // 0 layered chip map, 1 and 3 sorted tile map, 2 sprite-overlay map (the sample maps), or
  // the test's own map below.
  std::int32_t sceneKind = 1;
  // Replaces the sample map of a sorted or sprite-overlay scene.
  std::optional<qrvtools::MapFileSpec> mapSpec = std::nullopt;
  // A map the test owns (a quiet map, say); the scene kind still says what the effects see.
  Map* customMap = nullptr;
  bool rgb565 = true;
  // Settings.EnableDirect3D: the device path (the device itself is always there).
  bool enable3D = true;
  // The view's map position.
  std::int32_t scrollX = 0;
  std::int32_t scrollY = 0;
  // Seeds the game's generator before anything runs.
  std::uint32_t seed = 1;
  EntryBytes effectEntries = {};  // EFFECT.dat (archive 6)
  EntryBytes commonEntries = {};  // COMMON.dat (archive 0), over the sample entries
  EntryBytes systemEntries = {};  // SYSTEM.dat (archive 1), over the sample entries
  EntryBytes soundEntries = {};   // SE.dat (archive 7)
};

// One node of a tile list as the bench reads it back.
struct BenchNode {
  std::uint8_t op;
  std::uint16_t depth;
  std::vector<std::uint8_t> operand;  // the 16 operand bytes
  bool second;                        // in the list drawn after the cache

  bool operator==(const BenchNode&) const = default;
};
void PrintTo(const BenchNode& node, std::ostream* out);

// A scene effect that logs every message it is sent ("id w0 w1 w2 w3", " payload" when one is
// attached) and passes it on; put it in the list to see a broadcast.
class MessageSpy final : public SceneEffect {
 public:
  bool Message(std::int32_t id, EffectMessageData& data) override;
  std::vector<std::string> log;
  // What Message answers.
  bool answer = true;
};

// A scene effect that logs each of its eight slots into a shared log as "<name> <slot>" and
// otherwise behaves as the base (DrawActors answers `drawsActors`); neighbours of an effect
// under test show that the passes still reach them in order.
class PassRecorder final : public SceneEffect {
 public:
  PassRecorder(std::vector<std::string>& log, std::string name)
      : log_(log), name_(std::move(name)) {}
  void Start() override { Add("Start"); }
  void Prepare() override { Add("Prepare"); }
  void DrawBeforeMap() override { Add("DrawBeforeMap"); }
  void DrawAfterMap() override { Add("DrawAfterMap"); }
  bool DrawActors(Actor* const* drawList, std::int32_t value, std::int32_t mask) override;
  void DrawAfterActors() override { Add("DrawAfterActors"); }
  void DrawLast() override { Add("DrawLast"); }
  bool Message(std::int32_t id, EffectMessageData& data) override;

  bool drawsActors = false;

 private:
  void Add(const std::string& slot) { log_.push_back(name_ + " " + slot); }
  std::vector<std::string>& log_;
  std::string name_;
};

class EffectBench {
 public:
  explicit EffectBench(EffectBenchOptions options = {});
  ~EffectBench();
  EffectBench(const EffectBench&) = delete;
  EffectBench& operator=(const EffectBench&) = delete;

  Game& game();
  Map& map();
  // The map's tile services when the scene is a sorted tile map, else null.
  SortedTileMap* sorted();
  bool rgb565() const { return options_.rgb565; }

  // ---- Effects ----
  // Through Game::AddEffect (the factory); the new effect, or null when none was added.
  SceneEffect* AddEffect(std::int32_t type, const SceneEffectParams& params = {});
  // Appends the test's own effect to the list.
  void AddEffectObject(SceneEffect* effect);
  MessageSpy& AddMessageSpy();
  // Appends a pass recorder writing into passLog().
  PassRecorder& AddPassRecorder(const std::string& name);
  std::vector<std::string>& passLog();
  // Adds an actor to the scene (Game::AddActor); its index.
  std::int32_t AddActor(std::uint16_t x, std::uint16_t y, std::uint16_t z, std::uint16_t status = 0,
                        std::uint16_t pattern = 0);
  // As a scene load does: Start on every effect (script command 13), then Prepare.
  void StartEffects();
  void PrepareEffects();
  void StartAndPrepare() {
    StartEffects();
    PrepareEffects();
  }
  // Game::SendEffectMessage with the words and no payload, as a script sends them; the result
  // register's value (word 0 afterwards) goes to `word0`.
  bool SendMessage(std::int32_t id, std::int32_t w0 = 0, std::int32_t w1 = 0, std::int32_t w2 = 0,
                   std::int32_t w3 = 0, std::int32_t* word0 = nullptr);

  // ---- Time and frames ----
  // GameState Time and the frame counters A and B.
  void SetClock(std::uint32_t time, std::uint32_t a, std::uint32_t b);
  void SetEnable3D(bool on);
  // Advances Time, A and B by `step` and draws one frame through the map's DrawFrame (after
  // the draw list is built), `n` times; the 3-D scene is closed after each frame as Flip does.
  void RunFrames(int n, std::uint32_t step = 256);
  // Frames drawn so far.
  int frame() const { return frame_; }
  void OpenPictureView();
  void ClosePictureView();
  // Every Lock of `surface` (the back buffer, a texture, ...) fails until called with null.
  void FailLocksOf(SurfaceHandle* surface);
  // Seeds the game's generator (the constructor seeds with options.seed).
  static void SeedRandom(std::uint32_t seed);

  // ---- What was drawn ----
  // The nodes of the tile list of the view's tile (row, column), 0..20 and 0..32 from the
  // scroll's cell: the main list in order, then the second list. Empty on a map without tile
  // lists.
  std::vector<BenchNode> NodesAt(std::int32_t row, std::int32_t column);
  // Nodes taken from the current buffer.
  std::uint32_t NodesUsed();
  // The back buffer's pixels inside `area`, row by row.
  std::vector<std::uint16_t> BackPixels(const RECT& area);
  std::uint64_t BackChecksum(const RECT& area);

  // Device calls since the bench was made ("begin", "draw <type> <vertices> <indices> -> r",
  // "<state>=<value>", ...), and sounds played with the frame they were played in.
  std::vector<std::string>& deviceLog();
  struct PlayedSound {
    std::int32_t id;
    int frame;
    bool operator==(const PlayedSound&) const = default;
  };
  std::vector<PlayedSound>& sounds();
  // Packed archive reads (chip sets, pictures, ...) since the bench was made.
  int packedReads() const;

 private:
  struct Impl;
  EffectBenchOptions options_;
  std::unique_ptr<Impl> impl_;
  int frame_ = 0;
};

// FNV-1a 64 over the bytes (little-endian) of the pixels inside `area` of a 16-bit buffer of
// `pitch` pixels a row.
std::uint64_t Fnv1a64(const std::uint16_t* pixels, int pitch, const RECT& area);

// Compares the checksum of `area` with `expected`; on a mismatch the area is written as
// <name>_<565|555>.ppm into the working folder beside the test's output.
::testing::AssertionResult ChecksumMatches(const std::string& name, std::uint64_t expected,
                                           const std::uint16_t* pixels, int pitch, const RECT& area,
                                           bool rgb565);

// What two pass recorders, one just before and one just after an effect of `type` in the list,
// see through Start, Prepare, one frame and message 999 (DrawActors without its arguments).
// `armed`, when given, runs on the effect between Start and Prepare (a script's message, say).
std::vector<std::string> NeighbourPasses(EffectBench& bench, std::int32_t type,
                                         const SceneEffectParams& params = {},
                                         const std::function<void(SceneEffect&)>& armed = {});
// What they see when the effect leaves every pass to the list as the base does; an effect that
// draws the actors ends that pass, so the second recorder does not see it.
std::vector<std::string> ExpectedNeighbourPasses(bool drawsActors = false);

}  // namespace qrvtest
