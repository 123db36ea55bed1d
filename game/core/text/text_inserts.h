#pragma once

#include <cstdint>
#include <string_view>

struct GameState;

// The values the text writer's insert codes put into a text: the money gain (code 6), an item
// name by key (code 7), and the names of the character and the magic just learned (codes 8 and
// 9). The game object installs the implementation over its live state and tables; tests
// install their own. An unknown number gives an empty name.
class TextInserts {
 public:
  virtual ~TextInserts() = default;

  virtual std::int32_t MoneyGain() const = 0;
  virtual std::int32_t LearnedCharacter() const = 0;
  virtual std::int32_t LearnedMagic() const = 0;
  virtual std::string_view ItemName(std::int32_t key) const = 0;
  virtual std::string_view CharacterName(std::int32_t number) const = 0;
  virtual std::string_view MagicName(std::int32_t number) const = 0;
};

// Null until one is installed; then the codes insert nothing.
TextInserts* CurrentTextInserts();
// Returns the one it replaces.
TextInserts* SetTextInserts(TextInserts* inserts);

// The inserts of a game state (the live one, for the game object) and the current data
// tables.
class StateTextInserts : public TextInserts {
 public:
  explicit StateTextInserts(const GameState* state) : state_(state) {}

  std::int32_t MoneyGain() const override;
  std::int32_t LearnedCharacter() const override;
  std::int32_t LearnedMagic() const override;
  std::string_view ItemName(std::int32_t key) const override;
  std::string_view CharacterName(std::int32_t number) const override;
  std::string_view MagicName(std::int32_t number) const override;

 private:
  const GameState* state_;
};
