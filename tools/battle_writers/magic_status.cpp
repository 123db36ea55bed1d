/*
 * Turns a StatusMagicSpec into a record by letting PresetMagic fill the common words and then
 * writing the rest.
 */
#include "tools/battle_writers/magic_status.h"

namespace qrvtools {

MagicSpec StatusMagic(const StatusMagicSpec& spec, const char* name) {
  MagicSpec record =
      PresetMagic(spec.row, spec.targets, spec.kind, spec.power, spec.range, spec.reach, name);
  record.words[5] = spec.duration;
  record.words[6] = spec.interval;
  // Must follow PresetMagic, which has put kPresetNoSheet in both words.
  record.words[kPresetChipFileWord] = spec.chipFile;
  record.words[kPresetPatternFileWord] = spec.patternFile;
  return record;
}

}  // namespace qrvtools
