/*
 * Writes an uncompressed AVI into memory, with pictures from a callback and optional 16-bit PCM
 * sound. BuildAviFile fills the headers first, then adds each frame's picture and its share of the
 * sound to "movi" while collecting the index, and finally wraps the parts in one RIFF chunk.
 * Picture and the header code compute the same padded picture size and must stay in step.
 * SoundFrameAt fixes both the length of the generated sound and where it is split.
 */
#include "tools/media_writers/avi_writer.h"

#include <stdexcept>

#include "tools/media_writers/byte_writer.h"
#include "tools/media_writers/wave_writer.h"

namespace qrvtools {
namespace {

constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAviifKeyframe = 0x10;

std::vector<std::uint8_t> Picture(const AviOptions& options, int frame) {
  const int bytesPerPixel = options.bitsPerPixel / 8;
  // Rounds a row up to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16. The
  // padding stays 0.
  const std::size_t stride = (static_cast<std::size_t>(options.width) * bytesPerPixel + 3) & ~3u;
  std::vector<std::uint8_t> bytes(stride * static_cast<std::size_t>(options.height), 0);
  for (int row = 0; row < options.height; ++row) {
    // Rows bottom-up: the first row of the data is the picture's last.
    const int y = options.height - 1 - row;
    std::uint8_t* out = bytes.data() + stride * static_cast<std::size_t>(row);
    for (int x = 0; x < options.width; ++x) {
      const Rgb colour = options.picture(frame, x, y);
      const std::uint32_t r = colour >> 16 & 0xFF;
      const std::uint32_t g = colour >> 8 & 0xFF;
      const std::uint32_t b = colour & 0xFF;
      if (bytesPerPixel == 3) {
        *out++ = static_cast<std::uint8_t>(b);
        *out++ = static_cast<std::uint8_t>(g);
        *out++ = static_cast<std::uint8_t>(r);
      } else {
        const auto pixel = static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
        *out++ = static_cast<std::uint8_t>(pixel);
        *out++ = static_cast<std::uint8_t>(pixel >> 8);
      }
    }
  }
  return bytes;
}

// Sample frames of chunk k: [k x rate / fps, (k + 1) x rate / fps).
std::size_t SoundFrameAt(const AviOptions& options, int k) {
  // Each boundary is computed from the start of the movie, so rounding doesn't add up: 22050 Hz at
  // 12 fps gives chunks of 1837 and 1838 frames in turn. The product is taken in 64 bits so that
  // long movies don't overflow it.
  return static_cast<std::size_t>(static_cast<std::int64_t>(k) * options.soundRate / options.fps);
}

}  // namespace

Rgb MovieColour(int k) {
  const std::uint32_t r = static_cast<std::uint32_t>(k * 40 + 16) & 0xF8;
  const std::uint32_t g = static_cast<std::uint32_t>(k * 88 + 64) & 0xF8;
  // Goes negative from k = 9; the conversion to unsigned wraps it and the mask keeps a valid
  // channel, -16 becoming 0xF0.
  const std::uint32_t b = static_cast<std::uint32_t>(200 - k * 24) & 0xF8;
  return r << 16 | g << 8 | b;
}

Rgb DefaultMoviePixel(int frame, int, int y) {
  const Rgb colour = MovieColour(frame);
  // Flips just the upper five bits of each channel, so the result is still a multiple of 8.
  return y == 0 ? colour ^ 0xF8F8F8 : colour;
}

std::vector<std::int16_t> AviSound(const AviOptions& options) {
  if (!options.sound) return {};
  if (!options.soundSamples.empty()) return options.soundSamples;
  const auto frames = static_cast<std::uint32_t>(SoundFrameAt(options, options.frames));
  std::vector<std::int16_t> samples;
  const std::vector<std::int16_t> indexed = IndexedPcm(frames);
  for (std::uint32_t i = 0; i < frames; ++i) {
    // The generated sound is read as pairs of samples; channels beyond the second repeat the pair,
    // so channel 2 gets the same samples as channel 0.
    for (int c = 0; c < options.soundChannels; ++c) samples.push_back(indexed[2 * i + (c % 2)]);
  }
  return samples;
}

std::vector<std::uint8_t> BuildAviFile(const AviOptions& options) {
  if (options.bitsPerPixel != 24 && options.bitsPerPixel != 16) {
    throw std::invalid_argument("AVI pictures are 24 or 16 bits");
  }
  if (options.fps <= 0 || options.width < 0 || options.height < 0 || options.frames < 0) {
    throw std::invalid_argument("AVI sizes are not negative and fps is positive");
  }
  const int bytesPerPixel = options.bitsPerPixel / 8;
  // Must equal the size of what Picture returns: 16x16 at 24 bits is 48 x 16 = 768 bytes.
  const auto pictureBytes = static_cast<std::uint32_t>(
      ((static_cast<std::size_t>(options.width) * bytesPerPixel + 3) & ~3u) *
      static_cast<std::size_t>(options.height));
  const std::vector<std::int16_t> sound = AviSound(options);
  const int channels = options.soundChannels;
  const auto blockAlign = static_cast<std::uint16_t>(channels * 2);
  // Samples that don't fill a last whole frame are left out. The test avoids a division by zero
  // channels.
  const std::size_t soundFrames =
      channels > 0 ? sound.size() / static_cast<std::size_t>(channels) : 0;

  ByteWriter avih;
  // Microseconds per frame, rounded down: 66,666 at 15 fps.
  avih.U32(static_cast<std::uint32_t>(1000000 / options.fps));
  avih.U32(pictureBytes * static_cast<std::uint32_t>(options.fps));
  avih.U32(0);
  avih.U32(options.index ? kAvifHasIndex : 0);
  avih.U32(static_cast<std::uint32_t>(options.frames));
  avih.U32(0);
  avih.U32((options.video ? 1 : 0) + (options.sound ? 1 : 0));
  avih.U32(pictureBytes);
  avih.U32(static_cast<std::uint32_t>(options.width));
  avih.U32(static_cast<std::uint32_t>(options.height));
  for (int i = 0; i < 4; ++i) avih.U32(0);

  ByteWriter videoStrl;
  videoStrl.Text("strl");
  ByteWriter strh;
  strh.Text("vids");
  strh.Text("DIB ");
  strh.U32(0);
  strh.U16(0);
  strh.U16(0);
  strh.U32(0);
  // Scale 1 and rate fps: the stream runs at rate / scale pictures a second.
  strh.U32(1);
  strh.U32(static_cast<std::uint32_t>(options.fps));
  strh.U32(0);
  strh.U32(static_cast<std::uint32_t>(options.frames));
  strh.U32(pictureBytes);
  strh.U32(0xFFFFFFFF);
  strh.U32(0);
  strh.U16(0);
  strh.U16(0);
  strh.U16(static_cast<std::uint16_t>(options.width));
  strh.U16(static_cast<std::uint16_t>(options.height));
  videoStrl.Chunk("strh", strh.bytes);
  ByteWriter strf;
  strf.U32(40);
  strf.U32(static_cast<std::uint32_t>(options.width));
  // A positive height marks the rows as bottom-up, the order in which Picture writes them.
  strf.U32(static_cast<std::uint32_t>(options.height));
  strf.U16(1);
  strf.U16(static_cast<std::uint16_t>(options.bitsPerPixel));
  strf.U32(0);  // BI_RGB
  strf.U32(pictureBytes);
  for (int i = 0; i < 4; ++i) strf.U32(0);
  videoStrl.Chunk("strf", strf.bytes);

  ByteWriter hdrl;
  hdrl.Text("hdrl");
  hdrl.Chunk("avih", avih.bytes);
  // The order of the stream lists numbers the streams, so the pictures are stream 0 and the sound
  // stream 1 when both are present. The chunk ids in "movi" rely on this.
  if (options.video) hdrl.Chunk("LIST", videoStrl.bytes);
  if (options.sound) {
    ByteWriter audioStrl;
    audioStrl.Text("strl");
    ByteWriter ah;
    ah.Text("auds");
    ah.U32(0);
    ah.U32(0);
    ah.U16(0);
    ah.U16(0);
    ah.U32(0);
    // The scale is the block size and the rate is bytes per second, so their quotient is the
    // sample rate: 88,200 / 4 = 22,050 for the default stereo sound.
    ah.U32(blockAlign);
    ah.U32(static_cast<std::uint32_t>(options.soundRate) * blockAlign);
    ah.U32(0);
    ah.U32(static_cast<std::uint32_t>(soundFrames));
    ah.U32(static_cast<std::uint32_t>(options.soundRate) * blockAlign);
    ah.U32(0xFFFFFFFF);
    ah.U32(blockAlign);
    for (int i = 0; i < 4; ++i) ah.U16(0);
    audioStrl.Chunk("strh", ah.bytes);
    ByteWriter wf;
    // Format tag 1 is plain PCM.
    wf.U16(1);
    wf.U16(static_cast<std::uint16_t>(channels));
    wf.U32(static_cast<std::uint32_t>(options.soundRate));
    wf.U32(static_cast<std::uint32_t>(options.soundRate) * blockAlign);
    wf.U16(blockAlign);
    wf.U16(16);
    wf.U16(0);
    audioStrl.Chunk("strf", wf.bytes);
    hdrl.Chunk("LIST", audioStrl.bytes);
  }

  ByteWriter movi;
  movi.Text("movi");
  ByteWriter index;
  const auto addChunk = [&](const char* id, const std::vector<std::uint8_t>& data) {
    // The index entry has to come before the chunk is added, as movi.Size() is then the offset of
    // the chunk's header. The first chunk gets offset 4, after the "movi" code. The size recorded
    // leaves out the pad byte.
    index.Text(id);
    index.U32(kAviifKeyframe);
    index.U32(static_cast<std::uint32_t>(movi.Size()));  // from the "movi" code
    index.U32(static_cast<std::uint32_t>(data.size()));
    movi.Chunk(id, data);
  };
  const char* soundId = options.video ? "01wb" : "00wb";
  for (int k = 0; k < options.frames; ++k) {
    if (options.video) addChunk("00db", Picture(options, k));
    if (!options.sound) continue;
    // Both ends are clamped to the sound there is: short sound simply stops, with no empty chunks,
    // and sound longer than the movie is cut at the last frame's end.
    const std::size_t begin = std::min(SoundFrameAt(options, k), soundFrames);
    const std::size_t end = std::min(SoundFrameAt(options, k + 1), soundFrames);
    if (begin == end) continue;
    ByteWriter pcm;
    for (std::size_t i = begin * static_cast<std::size_t>(channels);
         i < end * static_cast<std::size_t>(channels); ++i) {
      pcm.U16(static_cast<std::uint16_t>(sound[i]));
    }
    addChunk(soundId, pcm.bytes);
  }

  ByteWriter body;
  body.Text("AVI ");
  body.Chunk("LIST", hdrl.bytes);
  body.Chunk("LIST", movi.bytes);
  if (options.index) body.Chunk("idx1", index.bytes);
  ByteWriter file;
  file.Chunk("RIFF", body.bytes);
  // The cut comes after the RIFF, list and index sizes are written, so a truncated file still
  // states its full sizes. A limit at or above the file's size changes nothing.
  if (options.truncateAt && *options.truncateAt < file.bytes.size()) {
    file.bytes.resize(*options.truncateAt);
  }
  return file.bytes;
}

}  // namespace qrvtools
