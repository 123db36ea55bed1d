#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/export.h"
#include "host/movie_player.h"

namespace host {

// One AVI movie: its pictures converted to 16-bit pixels on the calling thread, its sound
// resampled to the output's format and mixed by the audio core. Movie time runs only between
// Start and Stop: while the sound track still has data it is the frames the mix took from the
// movie's queue, otherwise the host clock.
class QRV_HOST_API MovieDecoder final : public MoviePlayer {
 public:
  MovieDecoder();
  ~MovieDecoder() override;
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // A native path, opened case-insensitively; the decoder never hands a path to the media
  // libraries. False (nothing kept) for a file that is not an AVI with a picture stream of
  // sides 1..4096. A sound track that cannot be decoded, or an audio output that cannot open,
  // leaves the movie without sound.
  bool Open(const std::string& path, MoviePixelFormat format) override;
  bool OpenMemory(std::vector<std::uint8_t> bytes, MoviePixelFormat format);

  void Start() override;
  void Stop() override;
  // Brings the picture whose time has come into `pixels` (Width x Height, `pitch` pixels a
  // row). When the next picture is not due yet it sleeps until it is, at most one frame period.
  // Pictures whose time passed before they were shown are dropped unconverted.
  MovieProgress Advance(std::uint16_t* pixels, std::size_t pitch) override;

  int Width() const override;
  int Height() const override;
  // The sound is being mixed.
  bool HasSound() const override;
  // Hundredths of a decibel, applied at mix time; above 0 counts as 0.
  void SetLevel(std::int32_t level) override;
  std::int32_t Level() const;

  // For tests and the benchmark: pictures converted so far.
  std::uint64_t ConvertedPictures() const;

 private:
  struct Impl;
  bool OpenInput(MoviePixelFormat format);
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
