// Arbitrary bytes as an AVI movie: an opened movie is started and advanced for at most 30
// pictures and 3 s of sound on a fake clock, while a fake mix drains its sound queue.
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "host/audio_output.h"
#include "host/clock.h"
#include "host/movie/movie_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static host::FakeClock clock;
  [[maybe_unused]] static const bool ready = [] {
    host::AudioOutput::SetManualMode(true);
    host::SetClock(&clock);
    // The decoder sets the media libraries' log to errors at its first use; silence it after.
    host::MovieDecoder first;
    first.OpenMemory({}, host::MoviePixelFormat::kRgb565);
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  host::MovieDecoder movie;
  if (!movie.OpenMemory(std::vector<std::uint8_t>(data, data + size),
                        host::MoviePixelFormat::kRgb565)) {
    return 0;
  }
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(movie.Width()) * movie.Height());
  std::vector<std::int16_t> mix(2 * 2205);
  movie.Start();
  for (int picture = 0, mixed = 0; picture < 30 && mixed < 3 * 22050; ++picture, mixed += 2205) {
    host::AudioOutput::Core().Render(mix.data(), 2205);
    if (movie.Advance(pixels.data(), static_cast<std::size_t>(movie.Width())).ended) break;
    clock.Advance(100);
  }
  movie.Stop();
  return 0;
}
