/*
 * Writes 16-bit PCM samples as a RIFF file, and makes test signals and loop-point files to go with
 * them. The form and the inner chunks are gathered in one buffer first, which then becomes the
 * payload of the outer RIFF chunk.
 */
#include "tools/media_writers/wave_writer.h"

#include "tools/media_writers/byte_writer.h"

namespace qrvtools {

std::vector<std::uint8_t> BuildWaveFile(const WaveOptions& options) {
  ByteWriter body;
  body.Text(options.form);
  ByteWriter format;
  format.U16(1);
  format.U16(options.channels);
  format.U32(options.rate);
  // Bytes per frame: 2 channels of 16 bits give 4, and at 22050 Hz 88200 bytes a second. The
  // samples below are written as 16-bit words whatever bitsPerSample says.
  const std::uint32_t blockAlign = options.channels * options.bitsPerSample / 8u;
  format.U32(options.rate * blockAlign);
  format.U16(static_cast<std::uint16_t>(blockAlign));
  format.U16(options.bitsPerSample);
  body.Chunk("fmt ", format.bytes);
  for (const RiffChunk& chunk : options.chunksBeforeData) body.Chunk(chunk.id, chunk.bytes);
  if (!options.omitData) {
    ByteWriter data;
    for (const std::int16_t sample : options.samples) data.U16(static_cast<std::uint16_t>(sample));
    body.Chunk("data", data.bytes, options.dataSize);
  }
  ByteWriter file;
  file.Chunk("RIFF", body.bytes);
  return file.bytes;
}

std::vector<std::int16_t> IndexedPcm(std::uint32_t frames) {
  std::vector<std::int16_t> samples;
  samples.reserve(std::size_t{frames} * 2);
  for (std::uint32_t i = 0; i < frames; ++i) {
    samples.push_back(static_cast<std::int16_t>(i & 0xFFFF));
    samples.push_back(static_cast<std::int16_t>(i >> 16));
  }
  return samples;
}

// Each half goes through uint16_t first, since sign extension of a negative left would overwrite
// the upper half. Frame 40000 has left -25536 and right 0, and joins back to 40000.
std::uint32_t IndexOfFrame(std::int16_t left, std::int16_t right) {
  return static_cast<std::uint16_t>(left) | std::uint32_t{static_cast<std::uint16_t>(right)} << 16;
}

std::vector<std::uint8_t> BuildLoopPointFile(std::uint32_t start, std::uint32_t end,
                                             std::size_t extraBytes) {
  ByteWriter file;
  file.U32(start);
  file.U32(end);
  file.bytes.resize(file.bytes.size() + extraBytes, 0x5A);
  return file.bytes;
}

}  // namespace qrvtools
