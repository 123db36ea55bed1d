/*
 * Supplies the values that text insert codes ask for, read at call time from the game state and
 * the current data tables. A single process-wide pointer selects the provider; it is not owned, so
 * whoever installs one keeps it alive until it is replaced.
 */
#include "game/core/text/text_inserts.h"

#include "game/core/data/data_tables.h"
#include "game/core/state/characters.h"
#include "game/core/state/game_state.h"

namespace {

TextInserts* installedInserts = nullptr;

}  // namespace

TextInserts* CurrentTextInserts() { return installedInserts; }

TextInserts* SetTextInserts(TextInserts* inserts) {
  TextInserts* const previous = installedInserts;
  installedInserts = inserts;
  return previous;
}

std::int32_t StateTextInserts::MoneyGain() const { return state_->GetGold; }

std::int32_t StateTextInserts::LearnedCharacter() const { return state_->LearnedChr; }

std::int32_t StateTextInserts::LearnedMagic() const { return state_->LearnedMagic; }

std::string_view StateTextInserts::ItemName(std::int32_t key) const {
  ItemCopy item{};
  // The text writer can ask for keys down to -257, so negative ones are refused first. A null name
  // must not reach the string_view constructor.
  if (key < 0 || !DataTables::Current()->GetItem(item, key) || item.name == nullptr) return {};
  return item.name;
}

std::string_view StateTextInserts::CharacterName(std::int32_t number) const {
  return GetCharacterName(number);
}

std::string_view StateTextInserts::MagicName(std::int32_t number) const {
  // Checked here: the table's own lookup reports a number outside it on stderr.
  const DataTables* tables = DataTables::Current();
  if (number < 0 || number >= tables->MagicCount()) return {};
  MagicCopy magic;
  tables->GetMagic(magic, number);
  return magic.name;
}
