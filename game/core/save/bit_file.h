#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "game/core/save/byte_stream.h"

// Groups of 1..16 bits on a byte stream, most significant bit first: the first bit of the
// stream is bit 7 of its first byte.

class BitFileWriter {
 public:
  BitFileWriter() = default;
  ~BitFileWriter() { Close(); }
  BitFileWriter(const BitFileWriter&) = delete;
  BitFileWriter& operator=(const BitFileWriter&) = delete;

  // Creates or truncates the file; true when it is open.
  bool Open(const std::string& path);
  // Writes on `sink`, which must outlive the writer or its Close.
  void Open(ByteSink& sink);

  // Appends the low n bits of value, n = 1..16. A byte filled exactly stays pending until the
  // next call or the close; a call that ends exactly on a byte boundary leaves an empty
  // pending byte, so a close right after it writes one 0x00.
  void WriteBits(std::uint32_t value, int n);
  // Appends whole bytes at a byte boundary (only with no bits pending; otherwise it does
  // nothing and gives false). They go out at once, and a close right after writes one 0x00,
  // as after a WriteBits call that ended on a byte boundary.
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count);

  bool Good() const { return sink_ != nullptr && sink_->Good(); }
  // When the stream is good, writes the pending byte with its free low bits zero; then closes
  // the stream. True when the stream is good to the end, its close included.
  bool Close();

 private:
  std::uint8_t current_ = 0;
  int freeBits_ = 8;
  ByteSink* sink_ = nullptr;
  std::unique_ptr<ByteSink> owned_;
};

class BitFileReader {
 public:
  BitFileReader() = default;
  BitFileReader(const BitFileReader&) = delete;
  BitFileReader& operator=(const BitFileReader&) = delete;

  // True when the file is open.
  bool Open(const std::string& path);
  // Reads from `source`, which must outlive the reader or its Close.
  void Open(ByteSource& source);
  void Close();

  // The next n bits (1..16) as an unsigned value. Past the end of the stream the missing bits
  // read as zero and the reader is failed from then on.
  std::uint32_t ReadBits(int n);
  bool Failed() const { return failed_; }

 private:
  std::uint8_t current_ = 0;
  int bitsLeft_ = 0;
  bool failed_ = false;
  ByteSource* source_ = nullptr;
  std::unique_ptr<ByteSource> owned_;
};
