/*
 * Builds a small working world around each shape test and puts the changed globals back
 * afterwards. SetUp writes a throwaway data folder, loads its tables, then creates a game and, on
 * the arena, a battle and a fresh effect heap. The shapes reach these through globals, so a test
 * steers them with the frame clock and the random seeds, and reads the outcome from vertices,
 * recorded sounds, recorded screen calls and the heap's free bytes.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "game/battle/control/battle.h"
#include "game/battle/fx/fx_heap.h"
#include "game/battle/fx/fx_texture_page.h"
#include "game/battle/rules/effect_random.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/base/arena.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/world/game.h"
#include "game/core/world/game_files.h"
#include "tests/support/recording_screen.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/battle_writers/battle_sheets.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"

namespace shapetest {

// The static sits in an inline function, so every source file that includes this header shares one
// list. It outlives a test, which is why SetUp clears it.
inline std::vector<std::int32_t>& ShapeSounds() {
  static std::vector<std::int32_t> sounds;
  return sounds;
}
inline void RecordShapeSound(std::int32_t id, bool) { ShapeSounds().push_back(id); }

// A game for the frame clock, a battle for the overlay table and the sounds, a fresh shape heap,
// the recording screen, frame divisor 1 and the effect page taken as already loaded.
class ShapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildSineTable();
    // These globals are saved before the first change below, since TearDown writes the saved
    // values back.
    savedTable_ = ScreenTable;
    saved3D_ = Settings.EnableDirect3D;
    savedDivisor_ = Settings.frame.divisor;
    savedPage_ = EffectTexturePage.current;
    savedSeed_ = EffectRandomSeed;
    ScreenTable = recorder_.Table();
    Settings.EnableDirect3D = false;
    Settings.frame.divisor = 1;
    EffectTexturePage.current = FxTexturePage::kCommonPage;
    std::map<FileId, qrvtools::ArchiveEntry> entries;
    qrvtools::AddTableEntries(entries, qrvtools::SampleTables());
    // The game and its window manager read one chip sheet each; empty ones do.
    for (const FileId sheet : {kSystemChipFile, FileId{0x1033}}) {
      entries[sheet] = qrvtools::ArchiveEntry::Packed({});
    }
    // The sounds the shapes play, silent.
    const qrvtools::ArchiveEntry silent = qrvtools::ArchiveEntry::Raw(qrvtools::SilentSound());
    for (const FileId sound : {FileId{0x713F}, FileId{0x7144}, FileId{0x717A}}) {
      entries[sound] = silent;
    }
    // The folder has to be named and filled before LoadArchiveTables can read from it.
    DataFolder = folder_.Path();
    qrvtools::WriteDataFolder(folder_.Path(), entries);
    ASSERT_TRUE(LoadArchiveTables());
    // Marks the arena's position before the battle and the heap block are taken, so that one
    // ArenaRelease in TearDown gives both back.
    mark_ = ArenaAlloc(0);
    game_ = std::make_unique<Game>();
    battle_ = ArenaNew<Battle>();
    CurrentBattle = battle_;
    EffectHeap.Init(ArenaAlloc(FxHeap::kBlockBytes));
    ShapeSounds().clear();
    previousObserver_ = Mixer.SetPlayObserver(&RecordShapeSound);
  }
  void TearDown() override {
    Mixer.SetPlayObserver(previousObserver_);
    // Cleared before the arena is released, so the global does not keep pointing at a battle whose
    // memory is gone.
    CurrentBattle = nullptr;
    game_.reset();
    ArenaRelease(mark_);
    ScreenTable = savedTable_;
    Settings.EnableDirect3D = saved3D_;
    Settings.frame.divisor = savedDivisor_;
    EffectTexturePage.current = savedPage_;
    EffectRandomSeed = savedSeed_;
  }

  // The bytes of all free heap blocks.
  static std::uint32_t HeapFreeBytes() {
    // nodes[0] is only the head of the list, so the walk starts at the node after it.
    std::uint32_t free = 0;
    for (const FxHeap::Node* node = EffectHeap.nodes[0].next; node != nullptr; node = node->next) {
      if (node->allocated == 0) free += node->size;
    }
    return free;
  }
  void SetFrameClock(std::uint32_t clock) { game_->frameCounterA = clock; }
  // A full turn is 256 steps and 65536 stands for 1.0. Cosine is sine a quarter turn (64) ahead,
  // and the mask wraps negative angles too: -1 reads entry 255.
  static double Cos(std::int32_t a) { return SineTable[(a + 64) & 255] / 65536.0; }
  static double Sin(std::int32_t a) { return SineTable[a & 255] / 65536.0; }

  qrvtest::TempFolder folder_;
  qrvtest::RecordingScreen recorder_;
  ScreenDriver savedTable_{};
  bool saved3D_ = false;
  std::int32_t savedDivisor_ = 1;
  std::int32_t savedPage_ = -1;
  std::uint32_t savedSeed_ = 0;
  void* mark_ = nullptr;
  std::unique_ptr<Game> game_;
  Battle* battle_ = nullptr;
  SoundMixer::PlayObserver previousObserver_ = nullptr;
};

// Expects a vertex at (x, y) (to float precision) with that colour.
inline void ExpectVertexAt(const D3DTLVERTEX& v, double x, double y, std::uint32_t colour) {
  // The expected position is worked out in double and narrowed here, because the vertices hold
  // floats.
  EXPECT_FLOAT_EQ(v.sx, static_cast<float>(x));
  EXPECT_FLOAT_EQ(v.sy, static_cast<float>(y));
  EXPECT_EQ(v.color, colour);
}

}  // namespace shapetest
