#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/export.h"

namespace host {

enum class MoviePixelFormat { kRgb565, kRgb555 };

struct MovieProgress {
  bool ended = false;           // the pictures are over and their time has passed
  bool pictureChanged = false;  // a new picture was written
};

// What the screen driver plays a movie through. The decoder behind it (host/movie) lives in
// libqrvhostmovie.so, which brings in the media libraries, about a hundred shared libraries that
// take longer to load than the rest of a program: it is loaded with the first movie, so a
// program that plays none (the settings tool, most tests) starts without them.
class MoviePlayer {
 public:
  virtual ~MoviePlayer() = default;

  // A native path. False (nothing kept) for a file that is not a movie the decoder plays.
  virtual bool Open(const std::string& path, MoviePixelFormat format) = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // Brings the picture whose time has come into `pixels` (Width x Height, `pitch` pixels a row).
  virtual MovieProgress Advance(std::uint16_t* pixels, std::size_t pitch) = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The sound is being mixed.
  virtual bool HasSound() const = 0;
  // Hundredths of a decibel; above 0 counts as 0.
  virtual void SetLevel(std::int32_t level) = 0;
};

// A new player, loading the movie library on the first call; it stays loaded. Null when the
// library cannot be loaded (the loader's reason goes to stderr once) or memory runs out.
QRV_HOST_API std::unique_ptr<MoviePlayer> NewMoviePlayer();

// Where NewMoviePlayer loads the movie library from: beside the host library.
QRV_HOST_API std::string MovieLibraryPath();

// The name the movie library exports its factory under.
inline constexpr const char* kNewMoviePlayerSymbol = "QrvNewMoviePlayer";

}  // namespace host
