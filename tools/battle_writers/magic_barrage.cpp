#include "tools/battle_writers/magic_barrage.h"

namespace qrvtools {

namespace {

constexpr std::uint16_t kFoeTargets = 0x11;
constexpr std::uint16_t kNoChantOrWait = 0x8000;
constexpr std::uint16_t kNoSheet = 0xFFFF;
constexpr int kChipFileWord = 19;
constexpr int kPatternFileWord = 20;

}  // namespace

MagicSpec BarrageMagic(std::uint16_t row, std::uint16_t power, std::uint16_t reach,
                       std::uint16_t range) {
  MagicSpec record;
  record.words[kMagicTargetWord] = kFoeTargets;
  record.words[kMagicKindWord] = 1;
  record.words[kMagicHandlerWord] = row;
  record.words[kMagicPowerWord] = power;
  record.words[kMagicRangeWord] = range;
  record.words[kMagicReachWord] = reach;
  record.words[kMagicChantWord] = kNoChantOrWait;
  record.words[kMagicWaitWord] = kNoChantOrWait;
  record.words[kChipFileWord] = kNoSheet;
  record.words[kPatternFileWord] = kNoSheet;
  record.name = "barrage";
  record.description = "";
  return record;
}

MagicSpec MeteorMagic(std::uint16_t power) { return BarrageMagic(kMeteorRow, power); }
MagicSpec MissileVolleyMagic(std::uint16_t power) {
  return BarrageMagic(kMissileVolleyRow, power, 1, 6);
}
MagicSpec RockRainMagic(std::uint16_t power) { return BarrageMagic(kRockRainRow, power, 8, 0); }
MagicSpec QuakeMagic(std::uint16_t power) { return BarrageMagic(kQuakeRow, power, 2, 0); }

}  // namespace qrvtools
