#include "tools/battle_writers/magic_duel.h"

#include "tools/battle_writers/magic_presets.h"

namespace qrvtools {

namespace {

// Range kind 1: one unit.
constexpr std::uint16_t kDuelSingleRange = 1;

}  // namespace

MagicSpec DuelMagic(const DuelMagicSpec& spec) {
  MagicSpec magic = PresetMagic(kDuelHandler, kPresetFoeTargets, spec.effectKind, spec.power,
                                kDuelSingleRange, spec.reach, "duel");
  magic.words[kDuelPercentWord] = spec.percent;
  magic.words[kDuelKindWord] = spec.duelKind;
  magic.words[kDuelChainedWord] = spec.chained;
  return magic;
}

}  // namespace qrvtools
