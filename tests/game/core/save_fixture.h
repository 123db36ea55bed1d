#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/save/byte_stream.h"
#include "game/core/save/save_name.h"
#include "game/core/save/save_text_parser.h"
#include "game/core/state/game_state.h"
#include "tests/game/core/recording_hooks.h"
#include "tests/game/core/table_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/data_tables/table_writers.h"

namespace qrvtest {

// Items of the save tests: keys 3, 5 and 9 at indexes 0..2, then 70 more ordinary items (keys
// 100..169) and one outside the 64-kind limit (key 400).
inline std::vector<qrvtools::ItemSpec> SaveTestItems() {
  std::vector<qrvtools::ItemSpec> items = {
      {.key = 3, .name = "a", .description = ""},
      {.key = 5, .category = 1, .name = "b", .description = ""},
      {.key = 9, .category = 2, .name = "c", .description = ""}};
  for (int i = 0; i < 70; ++i) {
    items.push_back({.key = static_cast<std::uint16_t>(100 + i),
                     .category = static_cast<std::uint16_t>(3 + i % 14),
                     .name = "d",
                     .description = ""});
  }
  items.push_back({.key = 400, .flags = 0x10, .category = 17, .name = "e", .description = ""});
  return items;
}

// Eight GBK characters, 16 bytes: "\xB2\xDD\xD4\xAD" is 草原 (grassland).
inline constexpr char kSixteenByteName[] =
    "\xB2\xDD\xD4\xAD\xB2\xDD\xD4\xAD\xB2\xDD\xD4\xAD\xB2\xDD\xD4\xAD";
// Fourteen letters, then 草: the 15th byte leads a character.
inline constexpr char kLeadAt15Name[] = "ABCDEFGHIJKLMN\xB2\xDD";

// Ten places: 0 "Town", 1 "Cave", 2 "Port", 3 kSixteenByteName, 4 "FifteenLetters!", 5 "Fifth",
// 6 kLeadAt15Name, 7 "ab", 8 "P8", 9 "P9".
inline std::string SaveTestPlaces() {
  const char* const names[] = {"Town",  "Cave", "Port", "x",  "FifteenLetters!",
                               "Fifth", "x",    "ab",   "P8", "P9"};
  std::vector<qrvtools::PlaceSpec> places;
  for (const char* name : names) places.push_back({0, 0, 0, name, ""});
  std::string file = qrvtools::WritePlaceTable(places);
  // The writer stops at 15 bytes; a record's name field holds 16 without a NUL.
  std::memcpy(&file[3 * 24 + 6], kSixteenByteName, 16);
  std::memcpy(&file[6 * 24 + 6], kLeadAt15Name, 16);
  return file;
}

// Sets the environment value LOG_ID for the scope (null: unset), then unsets it.
class ScopedLogId {
 public:
  explicit ScopedLogId(const char* value) {
    if (value != nullptr) {
      setenv("LOG_ID", value, 1);
    } else {
      unsetenv("LOG_ID");
    }
  }
  ~ScopedLogId() { unsetenv("LOG_ID"); }
  ScopedLogId(const ScopedLogId&) = delete;
  ScopedLogId& operator=(const ScopedLogId&) = delete;
};

// A fresh arena, the save tables, the recording hooks in field mode, a cleared state and a
// save folder (not yet made) in a temporary folder.
class SaveTest : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    files_.items = qrvtools::WriteItemTable(SaveTestItems());
    files_.places = SaveTestPlaces();
    Install();
    SetGameHooks(&hooks_);
    SaveFolder = folder_.Path() + "/saves";
    unsetenv("LOG_ID");
    state_ = AllocState();
    state_->Clear();
  }

  void TearDown() override {
    SaveFolder = "SaveData";
    TablesTest::TearDown();
  }

  // A cleared state in a new arena block.
  GameState* NewState() {
    GameState* state = AllocState();
    state->Clear();
    return state;
  }

  // Parses a text into a cleared state.
  bool Parse(std::string_view text, GameState& state) {
    state.Clear();
    MemorySource source(text);
    return ParseSaveText(source, state);
  }

  RecordingHooks hooks_;
  TempFolder folder_;
  GameState* state_ = nullptr;
};

// Compares two states byte for byte, their counts buffers by content; names the first
// differing byte offset.
inline ::testing::AssertionResult SameState(const GameState& a, const GameState& b) {
  GameState left;
  GameState right;
  std::memcpy(static_cast<void*>(&left), &a, sizeof a);
  std::memcpy(static_cast<void*>(&right), &b, sizeof b);
  left.Inventory.SetCountsBuffer(nullptr);
  right.Inventory.SetCountsBuffer(nullptr);
  const auto* l = reinterpret_cast<const std::uint8_t*>(&left);
  const auto* r = reinterpret_cast<const std::uint8_t*>(&right);
  for (std::size_t i = 0; i < sizeof left; ++i) {
    if (l[i] != r[i]) {
      return ::testing::AssertionFailure() << "the states differ at byte " << i;
    }
  }
  for (int i = 0; i < Inventory::Size(); ++i) {
    if (a.Inventory.counts[i] != b.Inventory.counts[i]) {
      return ::testing::AssertionFailure() << "the counts of item index " << i << " differ";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace qrvtest
