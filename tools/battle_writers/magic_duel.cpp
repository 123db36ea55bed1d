#include "tools/battle_writers/magic_duel.h"

#include "tools/battle_writers/magic_presets.h"

namespace qrvtools {

namespace {

// Range kind 1: one unit.
constexpr std::uint16_t kDuelSingleRange = 1;
// The attacker's figure and the extra figures: none of the record's own, so the duel shows the
// combatants' figures (0 would name file 0).
constexpr int kDuelFigureFileWords[] = {15, 16, 17, 18};

}  // namespace

MagicSpec DuelMagic(const DuelMagicSpec& spec) {
  MagicSpec magic = PresetMagic(kDuelHandler, kPresetFoeTargets, spec.effectKind, spec.power,
                                kDuelSingleRange, spec.reach, "duel");
  magic.words[kDuelPercentWord] = spec.percent;
  magic.words[kDuelKindWord] = spec.duelKind;
  magic.words[kDuelChainedWord] = spec.chained;
  for (const int word : kDuelFigureFileWords) magic.words[word] = kPresetNoSheet;
  return magic;
}

}  // namespace qrvtools
