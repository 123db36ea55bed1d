/*
 * Writes files through raw POSIX descriptors and manages the temporaries that stand in for them
 * until they are renamed. CreateUnique makes a file whose name carries the process id; after Write
 * and Close(true), ReplaceFile can move it over the final name. The same name format lets
 * RemoveStaleTemporaryFiles tell later which process made a leftover. An OutputFile owns its
 * descriptor, and fd_ and error_ together decide whether a write still goes ahead.
 */
#include "host/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

namespace host {

namespace {

// On failure errno still holds the reason from open, which both callers read. The umask narrows
// mode 0666.
int OpenForWriting(const std::string& path, int flags) {
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can always be opened as
// a folder.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

constexpr std::string_view kTemporaryMark = ".tmp-";

// A decimal number as CreateUnique prints it: digits without a leading zero, up to `limit`.
std::optional<unsigned long> PrintedNumber(std::string_view text, unsigned long limit) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  unsigned long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // The limit is tested after each digit, so value never exceeds limit * 10 + 9, which a 64-bit
    // unsigned long holds for both limits used here.
    value = value * 10 + static_cast<unsigned long>(c - '0');
    if (value > limit) return std::nullopt;
  }
  return value;
}

// The process id in a name "<name>.tmp-<pid>-<n>", nothing for any other name.
std::optional<pid_t> TemporaryFileOwner(std::string_view name) {
  // The last mark counts, because the name before it may contain one too: "a.tmp-1-2.tmp-30-4"
  // belongs to process 30.
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return std::nullopt;
  const std::string_view numbers = name.substr(mark + kTemporaryMark.size());
  const std::size_t dash = numbers.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<unsigned long> pid = PrintedNumber(numbers.substr(0, dash), INT_MAX);
  // Process id 0 is refused because kill(0, ...) addresses the caller's own process group, not one
  // process.
  if (!pid || *pid == 0 || !PrintedNumber(numbers.substr(dash + 1), UINT_MAX)) {
    return std::nullopt;
  }
  return static_cast<pid_t>(*pid);
}

}  // namespace

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
}

// The source is left with fd_ -1, so its destructor closes nothing and the descriptor has one
// owner.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(std::exchange(other.error_, 0)),
      path_(std::move(other.path_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = std::exchange(other.error_, 0);
    path_ = std::move(other.path_);
  }
  return *this;
}

OutputFile OutputFile::Create(const std::string& path) {
  const int fd = OpenForWriting(path, O_TRUNC);
  return OutputFile(fd, fd >= 0 ? 0 : errno, path);
}

OutputFile OutputFile::CreateUnique(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  // Starting at EEXIST lets the loop begin; afterwards only a name already taken earns another
  // attempt, and any other error ends it at once.
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    char suffix[48];
    // The process id separates processes and the shared atomic counter separates calls and threads
    // within one.
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u", static_cast<long>(getpid()),
                  counter.fetch_add(1));
    std::string candidate = path + suffix;
    // O_EXCL makes open fail on an existing file, so nobody else's data is truncated.
    const int fd = OpenForWriting(candidate, O_EXCL);
    if (fd >= 0) return OutputFile(fd, 0, std::move(candidate));
    error = errno;
  }
  return OutputFile(-1, error, path);
}

bool OutputFile::Write(const void* bytes, std::size_t count) {
  if (fd_ < 0 || error_ != 0) return false;
  const auto* p = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    const ssize_t n = write(fd_, p, count);
    if (n < 0) {
      // An interrupted write stored nothing, so the same range is tried again.
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    // After a short write, say 4 of 10 bytes, the loop goes on with the remaining 6.
    p += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool OutputFile::Close(bool sync) {
  if (fd_ < 0) return false;
  // A sync after a failed write is skipped, which also keeps the first errno.
  if (sync && error_ == 0 && fsync(fd_) != 0) error_ = errno;
  // Linux releases the descriptor even when close reports an error, so it is never retried.
  if (close(std::exchange(fd_, -1)) != 0 && error_ == 0) error_ = errno;
  return error_ == 0;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return false;
  // The rename has already taken effect here, so a folder that cannot be opened or synced does not
  // turn the result into false.
  const int folder = open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool CreateFolders(const std::string& path) {
  if (path.empty()) return false;
  // The search starts at 1 to step over a leading slash: "/a/b" makes "/a", then "/a/b", where end
  // is npos and substr takes the whole path.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  // EEXIST is also what mkdir reports for a plain file, so the final path must prove to be a
  // folder.
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int RemoveStaleTemporaryFiles(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::optional<pid_t> owner = TemporaryFileOwner(entry->d_name);
    // Only a process id that is gone for certain: EPERM means it runs under another user.
    if (!owner || kill(*owner, 0) == 0 || errno != ESRCH) continue;
    struct stat info;
    // Links are not followed, so a symbolic link with a matching name fails the regular-file test
    // and stays.
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

}  // namespace host
