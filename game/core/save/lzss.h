#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "game/core/base/formatted_output.h"
#include "game/core/save/bit_file.h"
#include "game/core/save/byte_stream.h"

// The LZSS code of a save body: a 4096-byte ring, codes of a bit stream.
//   literal:  1, the 8 bits of the byte
//   match:    0, a 12-bit ring position (1..4095), 4 bits of length - 2 (lengths 2..17)
//   end mark: 0, twelve 0 bits
// Coder and decoder start at ring position 1 with the ring filled with 0x00.
inline constexpr int kLzssRingSize = 4096;
inline constexpr int kLzssLookAhead = 17;

// A text stream whose bytes are LZSS-coded onto a bit file. A match is searched in a binary
// tree of ring positions whose nodes are also chained in key order. After a match the search
// starts from the key one past the match's position, a near one, and steps along the chain;
// else it walks the tree from its root.
class LzssWriter final : public FormattedOutput {
 public:
  LzssWriter();
  ~LzssWriter() override;
  LzssWriter(const LzssWriter&) = delete;
  LzssWriter& operator=(const LzssWriter&) = delete;

  // Closes a file left open, resets the coder and creates or truncates the file; true when it
  // is open.
  bool Open(const std::string& path);
  // The same on a stream that the caller keeps alive until Close.
  void Open(ByteSink& sink);

  // Bytes are gathered and coded in batches: the coder's state stays in registers across a
  // batch, and a byte costs a store here.
  void Put(std::uint8_t byte) override {
    input_[inputCount_] = byte;
    if (++inputCount_ == kInputBatch) Drain();
  }

  bool Good() const { return bits_.Good(); }
  // Codes the rest of the look-ahead, writes the end mark and the last byte, and closes the
  // stream. True when all of it, the close included, succeeded.
  bool Close();

 private:
  struct Tree;

  static constexpr int kInputBatch = 256;

  void Reset();
  void Drain();
  void Step(std::uint8_t byte);
  void Emit();
  void PutCode(std::uint32_t code, int n);
  void FlushCodes();
  void InsertNode(int r);

  BitFileWriter bits_;
  std::unique_ptr<Tree> tree_;
  bool open_ = false;
  int r_ = 1;
  int count_ = 0;  // bytes in the look-ahead
  int remaining_ = 0;
  int matchLength_ = 0;
  int matchPosition_ = 0;
  int finger_ = 0;  // the last match's position when it was long, else 0
  // Codes are packed here and handed to the bit file in blocks of whole bytes: bits_ keeps the
  // byte rules of the stream's end, the block spares a call per byte.
  std::uint64_t pendingBits_ = 0;  // the low pendingCount_ bits, oldest first
  int pendingCount_ = 0;
  std::size_t blockSize_ = 0;
  int inputCount_ = 0;
  std::array<std::uint8_t, kInputBatch> input_{};
};

// Decodes a bit stream back into bytes. A stream that ends before its end mark is cut short:
// the reader reports the end and marks itself truncated.
class LzssReader final : public ByteSource {
 public:
  LzssReader() = default;
  LzssReader(const LzssReader&) = delete;
  LzssReader& operator=(const LzssReader&) = delete;

  // Closes a file left open, resets the decoder and opens the file; true when it is open.
  bool Open(const std::string& path);
  // The same on a stream that the caller keeps alive until Close.
  void Open(ByteSource& source);
  void Close();

  // The next byte 0..255; -1 at the end mark, at a cut, and on every call after either.
  int ReadByte();
  int Get() override { return ReadByte(); }
  // The stream ended before its end mark.
  bool Truncated() const { return truncated_; }

 private:
  void Reset();

  BitFileReader bits_;
  std::array<std::uint8_t, kLzssRingSize> ring_{};
  int r_ = 1;
  int copyPosition_ = 0;
  int copyLeft_ = 0;
  bool ended_ = false;
  bool truncated_ = false;
};
