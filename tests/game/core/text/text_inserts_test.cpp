// The inserts of a game state over the current data tables: names by number, empty and quiet
// for a number the tables lack.

#include "game/core/text/text_inserts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/core/data/data_tables.h"
#include "game/core/state/characters.h"
#include "game/core/state/game_state.h"
#include "tests/game/core/table_fixture.h"
#include "tests/support/stderr_capture.h"

namespace {

class StateInserts : public qrvtest::TablesTest {};

TEST_F(StateInserts, ReadTheStateAndTheTables) {
  Install();
  // The three numbers differ from each other, so a getter that reads the wrong field fails.
  const auto owned = std::make_unique<GameState>();
  GameState& state = *owned;
  state.GetGold = 1234;
  state.LearnedChr = 2;
  state.LearnedMagic = 1;
  const StateTextInserts inserts(&state);
  EXPECT_EQ(inserts.MoneyGain(), 1234);
  EXPECT_EQ(inserts.LearnedCharacter(), 2);
  EXPECT_EQ(inserts.LearnedMagic(), 1);

  ItemCopy item{};
  // This fetches by position in the table, whereas ItemName looks up by key, so the item's own key
  // is passed on below.
  ASSERT_TRUE(tables_.GetItemAt(item, 0));
  EXPECT_EQ(inserts.ItemName(item.key), std::string(item.name));
  EXPECT_EQ(inserts.CharacterName(2), GetCharacterName(2));
  // The comparison above would also hold for two empty names.
  EXPECT_FALSE(inserts.CharacterName(2).empty());
  ASSERT_GT(tables_.MagicCount(), 1);
  MagicCopy magic;
  tables_.GetMagic(magic, 1);
  EXPECT_EQ(inserts.MagicName(1), std::string(magic.name));
  EXPECT_FALSE(inserts.MagicName(1).empty());
}

TEST_F(StateInserts, UnknownNumbersGiveEmptyNamesQuietly) {
  Install();
  const auto state = std::make_unique<GameState>();
  const StateTextInserts inserts(state.get());
  // Starts after Install, so only what the lookups themselves print is captured.
  qrvtest::StderrCapture capture;
  for (const int number : {-1, -256, 0x7FFF, 100000}) {
    SCOPED_TRACE(number);
    EXPECT_TRUE(inserts.ItemName(number).empty());
    EXPECT_TRUE(inserts.CharacterName(number).empty());
  }
  // MagicCount() is the first number past the end of the table, since valid numbers start at 0.
  for (const int number : {-1, tables_.MagicCount(), 100000}) {
    EXPECT_TRUE(inserts.MagicName(number).empty()) << number;
  }
  EXPECT_EQ(capture.Text(), "");
}

TEST(TextInsertsSeam, SetReturnsTheOneItReplaces) {
  StateTextInserts first(nullptr);
  StateTextInserts second(nullptr);
  // Expects that no inserts are installed when the test starts. The last call puts that state
  // back, which also keeps the global from pointing at the two local objects.
  EXPECT_EQ(SetTextInserts(&first), nullptr);
  EXPECT_EQ(SetTextInserts(&second), &first);
  EXPECT_EQ(CurrentTextInserts(), &second);
  EXPECT_EQ(SetTextInserts(nullptr), &second);
}

}  // namespace
