/*
 * Reads bytes at explicit offsets, from a POSIX descriptor or from memory, and opens data files
 * whose names may differ from the disk's in ASCII case. A File owns its descriptor: a move hands
 * it over and the destructor closes it. OpenDataFile tries the path as given and, only when that
 * is missing, rebuilds it part by part with the folder search.
 */
#include "host/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace host {

File::~File() {
  if (fd_ >= 0) close(fd_);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs to
// this object.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, 0)) {}

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

File File::Open(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd >= 0 ? File(fd, 0) : File(-1, errno);
}

// pread may deliver less than asked, so the loop goes on until count is reached, the file ends or
// an error occurs; bytes tells how much arrived in each case. Reading 100 bytes at offset 50 of a
// 120-byte file gets 70, then 0, and reports kEndOfFile.
File::ReadResult File::ReadAt(std::uint64_t offset, void* destination, std::size_t count) const {
  ReadResult result;
  if (fd_ < 0) {
    result.status = Status::kError;
    result.error = EBADF;
    return result;
  }
  constexpr auto kMaxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  auto* target = static_cast<unsigned char*>(destination);
  while (result.bytes < count) {
    // Compared by subtraction because offset + bytes could wrap; past this test the sum fits in
    // off_t.
    if (offset > kMaxOffset - result.bytes) {
      result.status = Status::kError;
      result.error = EOVERFLOW;
      return result;
    }
    const ssize_t n = pread(fd_, target + result.bytes, count - result.bytes,
                            static_cast<off_t>(offset + result.bytes));
    if (n < 0) {
      if (errno == EINTR) continue;
      result.status = Status::kError;
      result.error = errno;
      return result;
    }
    if (n == 0) {
      result.status = Status::kEndOfFile;
      return result;
    }
    result.bytes += static_cast<std::size_t>(n);
  }
  return result;
}

FileReader::ReadResult MemoryFile::ReadAt(std::uint64_t offset, void* destination,
                                          std::size_t count) const {
  ReadResult result;
  // Keeps size - offset from wrapping. With 10 bytes held, a read of 8 at offset 6 copies 4 and
  // reports kEndOfFile.
  if (offset < bytes_.size()) {
    result.bytes = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - offset));
    if (result.bytes > 0) std::memcpy(destination, bytes_.data() + offset, result.bytes);
  }
  if (result.bytes < count) result.status = Status::kEndOfFile;
  return result;
}

std::int64_t File::Size() const {
  struct stat info;
  if (fd_ < 0 || fstat(fd_, &info) != 0) return -1;
  return info.st_size;
}

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualFoldingAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The entry of `folder` equal to `name` under ASCII case folding; the first in byte order
// when there are several.
std::optional<std::string> FindFoldedName(const std::string& folder, std::string_view name) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  // readdir promises no order, so keeping the smallest match makes the choice repeatable.
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    // std::string compares as unsigned bytes.
    if (EqualFoldingAscii(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  closedir(dir);
  return best;
}

}  // namespace

File OpenDataFile(const std::string& path) {
  File exact = File::Open(path);
  // Other errors, such as EACCES, are returned as they are: the name was not missing, so no other
  // spelling is tried.
  if (exact.IsValid() || exact.Error() != ENOENT) return exact;

  // Holds the part of the path already found on disk. For "data/MAP.DAT" with "Data/map.dat" on
  // disk it becomes "Data", then "Data/map.dat".
  std::string resolved = path.starts_with('/') ? "/" : "";
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t end = rest.find('/');
    const std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Doubled or trailing slashes give empty parts.
    if (part.empty()) continue;
    const std::string folder = resolved.empty() ? "." : resolved;
    const std::string prefix =
        resolved.empty() || resolved.back() == '/' ? resolved : resolved + "/";
    std::string candidate = prefix + std::string(part);
    // A part that exists as spelled wins over a folded match, and its folder is not searched.
    if (!Exists(candidate)) {
      const std::optional<std::string> match = FindFoldedName(folder, part);
      if (!match) return File(-1, ENOENT);
      candidate = prefix + *match;
    }
    resolved = std::move(candidate);
  }
  return File::Open(resolved);
}

}  // namespace host
