/*
 * Implements the memory and file streams under the save code. FileSink gathers small writes into
 * one block and FileSource hands out bytes from a block that Fill renews; in both, a failure is
 * kept and stops further file access.
 */
#include "game/core/save/byte_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t kFileBlockSize = 65536;

}  // namespace

void MemorySink::Write(const std::uint8_t* bytes, std::size_t count) {
  if (!good_) return;
  // Cannot wrap below zero, as no more than the room left is ever appended.
  const std::size_t room = capacity_ - bytes_.size();
  bytes_.append(reinterpret_cast<const char*>(bytes), std::min(count, room));
  if (count > room) good_ = false;
}

FileSink::FileSink(host::OutputFile file) : file_(std::move(file)), good_(file_.IsOpen()) {
  buffer_.reserve(kFileBlockSize);
}

void FileSink::Write(const std::uint8_t* bytes, std::size_t count) {
  if (!good_) return;
  if (buffer_.size() + count > kFileBlockSize) {
    Flush();
    // The buffer is empty here, so a large write can go straight to the file in order.
    if (count >= kFileBlockSize) {
      good_ = good_ && file_.Write(bytes, count);
      return;
    }
  }
  buffer_.insert(buffer_.end(), bytes, bytes + count);
}

void FileSink::Flush() {
  if (good_ && !buffer_.empty()) good_ = file_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
}

bool FileSink::Close() {
  Flush();
  // The file is closed even after an earlier failure, which still makes the result false.
  const bool closed = file_.Close(true);
  good_ = good_ && closed;
  return good_;
}

FileSource::FileSource(host::File file)
    : file_(std::move(file)), buffer_(new std::uint8_t[kFileBlockSize]) {}

bool FileSource::Fill() {
  if (ended_) return false;
  const host::File::ReadResult result = file_.ReadAt(offset_, buffer_.get(), kFileBlockSize);
  // A read error ends the data like the end of the file: the reader then finds a save that
  // stops early.
  if (result.status != host::File::Status::kComplete) ended_ = true;
  if (result.status == host::File::Status::kError) error_ = result.error;
  offset_ += result.bytes;
  next_ = 0;
  // Bytes that came with a read error are dropped.
  end_ = result.status == host::File::Status::kError ? 0 : result.bytes;
  return end_ > 0;
}
