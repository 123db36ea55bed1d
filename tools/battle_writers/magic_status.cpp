#include "tools/battle_writers/magic_status.h"

namespace qrvtools {

MagicSpec StatusMagic(const StatusMagicSpec& spec, const char* name) {
  MagicSpec record;
  record.words[kMagicTargetWord] = spec.targets;
  record.words[kMagicKindWord] = spec.kind;
  record.words[kMagicHandlerWord] = spec.row;
  record.words[kMagicPowerWord] = spec.power;
  record.words[5] = spec.duration;
  record.words[6] = spec.interval;
  record.words[kMagicRangeWord] = spec.range;
  record.words[kMagicReachWord] = spec.reach;
  record.words[kMagicChantWord] = 0x8000;
  record.words[kMagicWaitWord] = 0x8000;
  record.words[19] = spec.chipFile;
  record.words[20] = spec.patternFile;
  record.name = name;
  record.description = "";
  return record;
}

}  // namespace qrvtools
