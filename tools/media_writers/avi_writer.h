#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qrvtools {

// An 0xRRGGBB colour.
using Rgb = std::uint32_t;

// Colour k of the test movies: every channel a multiple of 8, so it survives 5-bit channels
// exactly; distinct for k = 0..31.
Rgb MovieColour(int k);
// The default picture: frame k filled with MovieColour(k), its top row with the colour's
// complement (so a picture upside down shows).
Rgb DefaultMoviePixel(int frame, int x, int y);

struct AviOptions {
  int width = 16;
  int height = 16;
  int fps = 15;
  int frames = 5;
  int bitsPerPixel = 24;  // 24 (BGR) or 16 (RGB555)
  std::function<Rgb(int frame, int x, int y)> picture = DefaultMoviePixel;
  // Sound: 16-bit PCM, interleaved; spread over the frames as rate / fps frames each, and no
  // chunk once it runs out. Empty with `sound` set: IndexedPcm of the movie's length.
  bool sound = false;
  int soundRate = 22050;
  int soundChannels = 2;
  std::vector<std::int16_t> soundSamples;
  // Without a picture stream (the sound, when asked for, is stream 0).
  bool video = true;
  bool index = true;
  // Cuts the file after this many bytes (a truncated "movi").
  std::optional<std::size_t> truncateAt = std::nullopt;
};

// An uncompressed AVI written by hand: RIFF "AVI " { LIST "hdrl" { "avih", LIST "strl"
// { "strh" vids, "strf" BITMAPINFOHEADER (BI_RGB, rows bottom-up padded to 4 bytes) },
// [LIST "strl" { "strh" auds, "strf" WAVEFORMATEX }] }, LIST "movi" { "00db" and "01wb" per
// frame }, ["idx1"] }.
std::vector<std::uint8_t> BuildAviFile(const AviOptions& options);

// The sound BuildAviFile writes for `options`, interleaved.
std::vector<std::int16_t> AviSound(const AviOptions& options);

}  // namespace qrvtools
