#include "tools/battle_writers/magic_projectiles.h"

namespace qrvtools {

namespace {

constexpr std::uint16_t kOnFoes = 0x11;
constexpr std::uint16_t kOnOwnSide = 0x05;
constexpr int kDurationWord = 5;
constexpr int kIntervalWord = 6;
constexpr int kChipFileWord = 19;
constexpr int kPatternFileWord = 20;
constexpr std::uint16_t kNone = 0xFFFF;
// Bit 15 of the chant and wait words: none.
constexpr std::uint16_t kNoTime = 0x8000;

MagicSpec ThrownRecord(std::uint16_t row, std::uint16_t power, std::uint16_t kind,
                       std::uint16_t targets, const char* name) {
  MagicSpec record;
  record.words[kMagicTargetWord] = targets;
  record.words[kMagicKindWord] = kind;
  record.words[kMagicHandlerWord] = row;
  record.words[kMagicPowerWord] = power;
  record.words[kDurationWord] = 0;
  record.words[kIntervalWord] = 0;
  record.words[kMagicRangeWord] = 16;
  record.words[kMagicReachWord] = 16;
  record.words[kMagicChantWord] = kNoTime;
  record.words[kMagicWaitWord] = kNoTime;
  record.words[kChipFileWord] = kNone;
  record.words[kPatternFileWord] = kNone;
  record.name = name;
  record.description = "";
  return record;
}

}  // namespace

MagicSpec ProjectileMagic(std::uint16_t row, std::uint16_t power, std::uint16_t kind) {
  return ThrownRecord(row, power, kind, kOnFoes, "projectile");
}

MagicSpec LeapMagic(std::uint16_t row, std::uint16_t power, bool own, std::uint16_t kind) {
  return ThrownRecord(row, power, kind, own ? kOnOwnSide : kOnFoes, "leap");
}

}  // namespace qrvtools
