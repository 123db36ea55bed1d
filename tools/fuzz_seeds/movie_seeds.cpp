// Seeds of the movie_file fuzz target: small uncompressed AVIs of both picture depths, with
// and without sound, without an index, and cut short.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/media_writers/avi_writer.h"

namespace {

void WriteMovieSeeds(const std::filesystem::path& folder) {
  const auto write = [&folder](const std::string& name, const qrvtools::AviOptions& options) {
    const std::vector<std::uint8_t> bytes = qrvtools::BuildAviFile(options);
    // The view borrows the vector's bytes without copying, so it must be used before the vector
    // goes out of scope at the end of the lambda.
    qrvtools::WriteSeed(
        folder, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  };
  for (const int bits : {24, 16}) {
    // Two depths, with and without sound, in three variants give 12 files, with names such as
    // "24-bit-sound-truncated".
    for (const bool sound : {false, true}) {
      qrvtools::AviOptions options;
      options.bitsPerPixel = bits;
      options.sound = sound;
      options.frames = 3;
      const std::string name = std::to_string(bits) + "-bit" + (sound ? "-sound" : "");
      write(name, options);
      options.index = false;
      write(name + "-no-index", options);
      // The same options object serves all three variants, so the index has to be switched on
      // again; otherwise the truncated file would lack it for a second reason.
      options.index = true;
      options.truncateAt = 700;
      write(name + "-truncated", options);
    }
  }
  // Depth, frame count and index keep the writer's defaults here, so this seed differs from a
  // default file in its sound fields alone.
  qrvtools::AviOptions mono;
  mono.sound = true;
  mono.soundRate = 11025;
  mono.soundChannels = 1;
  write("mono-11025", mono);
}

}  // namespace

QRV_SEED_WRITER("movie_file", WriteMovieSeeds);
