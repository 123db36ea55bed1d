// Seeds of the sound_resource fuzz target: sound-archive entries of every format, and entries
// whose header disagrees with their data.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/device_writers/sound_resource_writer.h"
#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

using qrvtools::BuildSoundResource;
using qrvtools::SoundHeaderOverride;

// A short wave in the value range of the format.
std::vector<std::int32_t> Wave(std::uint32_t format, int count) {
  std::vector<std::int32_t> samples;
  for (int i = 0; i < count; ++i) {
    // 37 and 64 share no factor, so step takes all 64 values from -32 to 31 before repeating: -32,
    // 5, -22 and so on.
    const int step = (i * 37) % 64 - 32;
    // Formats 0 and 1 get -32000 to 31000, within signed 16 bits; the others get 0 to 252, within
    // an unsigned byte.
    samples.push_back(format < 2 ? step * 1000 : 128 + step * 4);
  }
  return samples;
}

void WriteSoundSeeds(const std::filesystem::path& folder) {
  for (std::uint32_t format = 0; format < 4; ++format) {
    const std::string name = "format-" + std::to_string(format);
    qrvtools::WriteSeed(folder, name, AsText(BuildSoundResource(format, Wave(format, 300))));
    // Even formats take two samples for the one frame, odd formats one.
    qrvtools::WriteSeed(folder, name + "-one-frame",
                        AsText(BuildSoundResource(format, Wave(format, format % 2 == 0 ? 2 : 1))));
  }
  // The samples field sets the real length of the wave, while header replaces single header
  // fields: less-than-a-frame has no samples but states a byteSize of 3.
  const struct {
    const char* name;
    std::uint32_t format;
    int samples;
    SoundHeaderOverride header;
  } faults[] = {
      {"no-data", 0, 0, {}},
      {"less-than-a-frame", 0, 0, {.byteSize = 3}},
      {"size-beyond-the-entry", 1, 44, {.byteSize = 2000}},
      {"format-7", 1, 20, {.format = 7}},
      {"size-below-the-data", 3, 50, {.byteSize = 10}},
  };
  for (const auto& fault : faults) {
    qrvtools::WriteSeed(
        folder, fault.name,
        AsText(BuildSoundResource(fault.format, Wave(fault.format, fault.samples), fault.header)));
  }
  // Parentheses give eight bytes of 0x11; braces would give the two bytes 8 and 0x11.
  qrvtools::WriteSeed(folder, "eight-bytes", AsText(Bytes(8, 0x11)));
}

}  // namespace

QRV_SEED_WRITER("sound_resource", WriteSoundSeeds);
