#pragma once

#include <cstdint>
#include <vector>

namespace qrvtools {

// About 1 MB of data shaped like the game's (the same bytes on every call): a 640x480 RGB555
// picture {i32 width, i32 height, pixels} with gradients, flat areas and a dithered band; 256
// sprite chips of 832 bytes with transparent borders and alpha planes; 2,000 text records of
// GBK names and numbers; 64 KiB of random bytes.
std::vector<std::uint8_t> MakeBenchmarkPayload();

}  // namespace qrvtools
