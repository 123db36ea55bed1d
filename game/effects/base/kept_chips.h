#pragma once

#include <cstdint>

class ChipSet;
struct SpriteChip;

// A chip set's chips as loaded (RGB555, not premultiplied), kept in the arena so that every
// colour change rebuilds the drawn chips from them and the changes do not compound.
class KeptChips {
 public:
  // Copies the set's loaded chips; nothing is kept when it has none.
  void Keep(const ChipSet& chips);
  // Puts the kept chips back into `chips` and drops its converted copies, ready to be
  // recoloured; false (and nothing done) when there is nothing to put back.
  bool Restore(ChipSet* chips) const;
  // Premultiplies and converts the restored chips for drawing.
  void Finish(ChipSet& chips) const;

  std::int32_t Count() const { return count_; }

 private:
  SpriteChip* chips_ = nullptr;
  std::int32_t count_ = 0;
};
