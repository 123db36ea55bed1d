/*
 * Packs bit groups into bytes and unpacks them again. Both classes hold one partial byte between
 * calls, and the path versions of Open wrap a file in an owned stream and then go through the
 * stream versions.
 */
#include "game/core/save/bit_file.h"

#include <utility>

bool BitFileWriter::Open(const std::string& path) {
  Close();
  owned_ = std::make_unique<FileSink>(host::OutputFile::Create(path));
  Open(*owned_);
  return owned_->Good();
}

void BitFileWriter::Open(ByteSink& sink) {
  // The path version passes the sink it has just stored in owned_, which must not be closed or
  // freed here.
  if (&sink != owned_.get()) {
    Close();
    owned_.reset();
  }
  sink_ = &sink;
  current_ = 0;
  freeBits_ = 8;
}

void BitFileWriter::WriteBits(std::uint32_t value, int n) {
  if (sink_ == nullptr) return;
  value &= (1u << n) - 1;
  if (freeBits_ == 0) {
    sink_->Put(current_);
    current_ = 0;
    freeBits_ = 8;
  }
  if (n <= freeBits_) {
    current_ = static_cast<std::uint8_t>(current_ << n | value);
    freeBits_ -= n;
    return;
  }
  // With 3 bits free, n = 10 and value 0x2AB, rest is 7: the top 3 bits (5) complete the byte, the
  // low 7 (0x2B) stay pending and 1 bit is free.
  int rest = n - freeBits_;
  sink_->Put(static_cast<std::uint8_t>(current_ << freeBits_ | value >> rest));
  for (; rest >= 8; rest -= 8) sink_->Put(static_cast<std::uint8_t>(value >> (rest - 8)));
  current_ = static_cast<std::uint8_t>(value & ((1u << rest) - 1));
  freeBits_ = 8 - rest;
}

bool BitFileWriter::WriteBytes(const std::uint8_t* bytes, std::size_t count) {
  if (sink_ == nullptr || freeBits_ != 8) return false;
  if (count > 0) sink_->Write(bytes, count);
  return true;
}

bool BitFileWriter::Close() {
  if (sink_ == nullptr) return false;
  // Clearing sink_ first makes a second Close, such as the destructor's, do nothing.
  ByteSink* const sink = std::exchange(sink_, nullptr);
  if (sink->Good()) sink->Put(static_cast<std::uint8_t>(current_ << freeBits_));
  const bool closed = sink->Close();
  owned_.reset();
  return closed;
}

bool BitFileReader::Open(const std::string& path) {
  host::File file = host::File::Open(path);
  const bool open = file.IsValid();
  auto source = std::make_unique<FileSource>(std::move(file));
  Open(*source);
  // Stored only after Open, whose Close would free it.
  owned_ = std::move(source);
  return open;
}

void BitFileReader::Open(ByteSource& source) {
  Close();
  source_ = &source;
}

void BitFileReader::Close() {
  source_ = nullptr;
  owned_.reset();
  current_ = 0;
  bitsLeft_ = 0;
  failed_ = false;
}

std::uint32_t BitFileReader::ReadBits(int n) {
  std::uint32_t value = 0;
  while (n > 0) {
    if (bitsLeft_ == 0) {
      const int byte = failed_ || source_ == nullptr ? -1 : source_->Get();
      if (byte < 0) {
        failed_ = true;
        // Asked for 12 bits with only 0xAB left, this gives 0xAB0.
        return value << n;
      }
      current_ = static_cast<std::uint8_t>(byte);
      bitsLeft_ = 8;
    }
    const int take = n < bitsLeft_ ? n : bitsLeft_;
    bitsLeft_ -= take;
    value = value << take | ((current_ >> bitsLeft_) & ((1u << take) - 1));
    n -= take;
  }
  return value;
}
