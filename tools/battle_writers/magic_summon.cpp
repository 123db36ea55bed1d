#include "tools/battle_writers/magic_summon.h"

#include "tools/battle_writers/battle_records.h"

namespace qrvtools {

namespace {

// Target flags: units of the other side.
constexpr std::uint16_t kSummonFoes = 0x11;
// Range kinds: centred on the caster, an area around a chosen cell.
constexpr std::uint16_t kSummonCentreRange = 4;
constexpr std::uint16_t kSummonAreaRange = 5;

// Effect kind 0: damage; element 9: none.
BattleMagic SummonBase(std::uint16_t handler, std::uint16_t power, const char* name) {
  BattleMagic magic;
  magic.targetFlags = kSummonFoes;
  magic.handler = handler;
  magic.power = power;
  magic.name = name;
  magic.description = "";
  return magic;
}

}  // namespace

MagicSpec TwinPillarMagic(std::uint16_t power, std::uint16_t area, std::uint16_t reach) {
  BattleMagic magic = SummonBase(kTwinPillarHandler, power, "twin pillars");
  magic.rangeKind = kSummonAreaRange;
  magic.area = area;
  magic.reach = reach;
  return MakeMagic(magic);
}

MagicSpec SummonMagic(std::uint16_t power, std::uint16_t area) {
  BattleMagic magic = SummonBase(kSummonHandler, power, "summon");
  magic.rangeKind = kSummonCentreRange;
  magic.area = area;
  magic.reach = 0;
  return MakeMagic(magic);
}

}  // namespace qrvtools
