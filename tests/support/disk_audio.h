#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qrvtest {

// Chooses SDL's disk audio driver, which writes what the device plays to `path`, for this
// process; call it before SDL's audio starts.
void UseDiskAudio(const std::string& path);

// The file's size now; 0 while it does not exist.
std::uintmax_t DiskAudioBytes(const std::string& path);

// The 16-bit stereo samples the disk driver wrote, left then right.
std::vector<std::int16_t> ReadDiskAudio(const std::string& path);

// The first frame of `samples` that is not silent (the frame count when all are).
std::size_t FirstSoundingFrame(const std::vector<std::int16_t>& samples);

}  // namespace qrvtest
