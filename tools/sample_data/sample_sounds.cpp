#include "tools/sample_data/sample_sounds.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/device_writers/sound_resource_writer.h"

namespace qrvtools {
namespace {

// A tenth of a second at 22050 Hz, mono: a tone falling by a fifth and dying away.
std::vector<std::uint8_t> SampleSoundsBlip(std::uint32_t index) {
  constexpr int kCount = 2205;
  constexpr double kBlipTwoPi = 2 * 3.14159265358979;
  // Seven semitones a step over three octaves, so that neighbouring entries differ.
  const double start = 220.0 * std::pow(2.0, static_cast<double>(index * 7 % 36) / 12.0);
  std::vector<std::int32_t> samples;
  samples.reserve(kCount);
  double phase = 0;
  for (int i = 0; i < kCount; ++i) {
    const double t = static_cast<double>(i) / kCount;
    phase += kBlipTwoPi * start * (1.0 - t / 3.0) / 22050.0;
    const double envelope = std::exp(-4.0 * t) * std::min(1.0, i / 40.0);
    samples.push_back(static_cast<std::int32_t>(std::lround(std::sin(phase) * envelope * 7000)));
  }
  return BuildSoundResource(1, samples);
}

}  // namespace

void AddSampleSoundEntries(std::map<FileId, ArchiveEntry>& entries) {
  for (FileId id = kFirstSampleSound; id <= kLastSampleSound; ++id) {
    if (entries.count(id) == 0) entries[id] = ArchiveEntry::Raw(SampleSoundsBlip(id & 0xFFF));
  }
}

}  // namespace qrvtools
