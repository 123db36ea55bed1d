/*
 * Reads the disk driver's raw output back as left/right sample pairs, so a test can check what was
 * played and when sound began.
 */
#include "tests/support/disk_audio.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qrvtest {

void UseDiskAudio(const std::string& path) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
}

std::uintmax_t DiskAudioBytes(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

std::vector<std::int16_t> ReadDiskAudio(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  // Four bytes make one stereo frame, and a frame cut short at the end is dropped: 10 bytes give
  // 10 / 4 * 2 = 4 samples, copied from the first 8 bytes.
  std::vector<std::int16_t> samples(bytes.size() / 4 * 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
  return samples;
}

std::size_t FirstSoundingFrame(const std::vector<std::int16_t>& samples) {
  const std::size_t frames = samples.size() / 2;
  std::size_t frame = 0;
  while (frame < frames && samples[2 * frame] == 0 && samples[2 * frame + 1] == 0) ++frame;
  return frame;
}

}  // namespace qrvtest
