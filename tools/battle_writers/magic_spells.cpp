#include "tools/battle_writers/magic_spells.h"

namespace qrvtools {

namespace {

constexpr std::uint16_t kFoeTargets = 0x11;
constexpr std::uint16_t kOwnTargets = 0x05;
constexpr std::uint16_t kDamageKind = 1;
constexpr std::uint16_t kHealKind = 2;
constexpr int kAreaWord = 9;
constexpr std::uint16_t kNoSheet = 0xFFFF;

}  // namespace

MagicSpec SpellMagic(std::uint16_t row, std::uint16_t power) {
  MagicSpec record;
  const bool heal = row == kHealRainRow || row == kHealRain2Row;
  record.words[kMagicTargetWord] = heal ? kOwnTargets : kFoeTargets;
  record.words[kMagicKindWord] = heal ? kHealKind : kDamageKind;
  record.words[kMagicHandlerWord] = row;
  record.words[kMagicPowerWord] = power;
  record.words[kMagicRangeWord] = 5;
  record.words[kMagicReachWord] = 5;
  if (row == kGridStormRow || row == kPillarRow || row == kCurveShotRow || heal) {
    record.words[kAreaWord] = 2;
  }
  record.words[kMagicChantWord] = 0x8000;
  record.words[kMagicWaitWord] = 0x8000;
  record.words[19] = kNoSheet;
  record.words[20] = kNoSheet;
  record.name = heal ? "rain" : "spell";
  record.description = "";
  return record;
}

}  // namespace qrvtools
