#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/media_writers/avi_writer.h"

namespace qrvtools {

// The pictures (and sound) of `options` encoded by libavcodec's own cinepak encoder (msvideo1
// where the build lacks it) and written by libavformat's AVI muxer with PCM sound; `bitsPerPixel`,
// `index` and `truncateAt` are not used. Throws std::runtime_error when the libraries refuse.
std::vector<std::uint8_t> BuildEncodedAvi(const AviOptions& options);

// The name of the encoder BuildEncodedAvi uses.
std::string EncodedAviCodecName();

}  // namespace qrvtools
