#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/file.h"
#include "host/output_file.h"

// The byte streams a save is written to and read from: a file, or memory for tests, fuzzing
// and measurements.

// Where bytes go. A sink that failed stays failed and drops every later byte.
class ByteSink {
 public:
  virtual ~ByteSink() = default;

  virtual void Write(const std::uint8_t* bytes, std::size_t count) = 0;
  void Put(std::uint8_t byte) { Write(&byte, 1); }
  void Write(std::string_view bytes) {
    Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  virtual bool Good() const = 0;
  // Ends the stream; a file is flushed, synced and closed. True when nothing failed, this
  // included.
  virtual bool Close() = 0;
};

// Where bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // The next byte 0..255, or -1 at the end of the data or after a read error.
  virtual int Get() = 0;
};

// Collects the bytes; with a capacity, the byte that would pass it fails the sink.
class MemorySink final : public ByteSink {
 public:
  MemorySink() = default;
  explicit MemorySink(std::size_t capacity) : capacity_(capacity) {}

  void Write(const std::uint8_t* bytes, std::size_t count) override;
  using ByteSink::Write;
  bool Good() const override { return good_; }
  bool Close() override { return good_; }

  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::size_t capacity_ = static_cast<std::size_t>(-1);
  bool good_ = true;
};

// Reads bytes that stay in place while it is used.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  explicit MemorySource(std::string_view bytes)
      : bytes_(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}

  int Get() override { return next_ < bytes_.size() ? bytes_[next_++] : -1; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

// Buffers the bytes for an output file it owns.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(host::OutputFile file);
  // Closes the file without syncing when Close was not called.
  ~FileSink() override = default;

  void Write(const std::uint8_t* bytes, std::size_t count) override;
  using ByteSink::Write;
  bool Good() const override { return good_; }
  bool Close() override;
  // errno of the file's first failure, 0 while all went well.
  int Error() const { return file_.Error(); }

 private:
  void Flush();

  host::OutputFile file_;
  std::vector<std::uint8_t> buffer_;
  bool good_;
};

// Reads a file it owns in blocks.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(host::File file);

  int Get() override {
    if (next_ == end_ && !Fill()) return -1;
    return buffer_[next_++];
  }
  // errno of a read that failed, 0 when the data simply ended.
  int Error() const { return error_; }

 private:
  bool Fill();

  host::File file_;
  // Left uninitialised: only the bytes a read has filled are handed out, and clearing the
  // block cost more than reading a small save.
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint64_t offset_ = 0;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  int error_ = 0;
};
