/*
 * Packs PCM samples into a sound entry. The sample bytes are built first, because the header in
 * front of them needs their size.
 */
#include "tools/device_writers/sound_resource_writer.h"

#include <stdexcept>

#include "tools/archive/byte_append.h"

namespace qrvtools {

std::vector<std::uint8_t> BuildSoundResource(std::uint32_t format,
                                             std::span<const std::int32_t> samples,
                                             const SoundHeaderOverride& header) {
  if (format > 3) throw std::invalid_argument("sound format above 3");
  const bool sixteenBit = format < 2;
  std::vector<std::uint8_t> data;
  for (const std::int32_t sample : samples) {
    // Going through unsigned keeps the two's complement bits: -2 gives FE FF in formats 0 and 1,
    // and FE alone in 2 and 3.
    const auto value = static_cast<std::uint32_t>(sample);
    data.push_back(static_cast<std::uint8_t>(value));
    if (sixteenBit) data.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  std::vector<std::uint8_t> entry;
  PutU32(entry, 0);
  PutU32(entry, header.format.value_or(format));
  PutU32(entry, header.byteSize.value_or(static_cast<std::uint32_t>(data.size())));
  entry.insert(entry.end(), data.begin(), data.end());
  return entry;
}

}  // namespace qrvtools
