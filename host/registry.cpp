/*
 * Keeps registry-style keys as text files, one per key, below a folder for each root. Opening a
 * key parses its file into a snapshot, and setting a value only notes a change in memory. Closing
 * it reads the file again under a lock on its folder, merges the changes and renames a finished
 * temporary file over the old one, so values that others saved in the meantime survive. Lines that
 * do not parse are carried along unchanged.
 */
#include "host/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

namespace host {
namespace {

// Guards the two folder overrides below.
std::mutex folderMutex;
std::optional<std::string> currentUserFolder;
std::optional<std::string> localMachineFolder;
// Called with the temporary file's path just before the rename; an answer of false cancels the
// commit.
std::atomic<RegistryCommitHook> commitHook{nullptr};
// Together with the process id, keeps the temporary names of this process's threads apart.
std::atomic<unsigned> temporaryCounter{0};

// Independent of the locale and limited to A to Z, so the bytes of a multi-byte UTF-8 character
// are never changed. Names that differ in the case of an accented letter stay different.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool IsControl(char c) {
  // Where char is signed, a byte from 0x80 up is negative and would pass for a control character
  // without the cast.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// Such names are refused by RegistryKey::Set: a newline in a name would split its line in the
// file, and ParseValueLine takes no control characters.
bool HasControl(std::string_view name) {
  for (char c : name) {
    if (IsControl(c)) return true;
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to 8 hex digits.
std::optional<std::uint32_t> ParseHexNumber(std::string_view digits) {
  // Eight digits fill exactly 32 bits, so the shift below never loses one. "1f" goes through 1 to
  // 31.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// Two hex digits per byte, comma separated; nothing for an empty value.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view list) {
  std::vector<std::uint8_t> bytes;
  if (list.empty()) return bytes;
  for (;;) {
    // Also reached after a comma, so a list that ends in one, such as "01,", is refused.
    if (list.size() < 2) return std::nullopt;
    const int high = HexDigit(list[0]);
    const int low = HexDigit(list[1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    list.remove_prefix(2);
    if (list.empty()) return bytes;
    if (list[0] != ',') return std::nullopt;
    list.remove_prefix(1);
  }
}

// Takes a quoted name, '=' and then dword:, hex: or hex(type): data. Anything else, trailing text
// included, refuses the line as a whole, and ParseRegistryFile then keeps its raw text.
std::optional<RegistryValue> ParseValueLine(std::string_view line) {
  if (line.empty() || line[0] != '"') return std::nullopt;
  RegistryValue value;
  std::size_t i = 1;
  for (;;) {
    if (i >= line.size()) return std::nullopt;
    const char c = line[i];
    if (c == '"') {
      ++i;
      break;
    }
    if (c == '\\') {
      // Backslash and quote are the only characters AppendValueLine escapes, so no other escape is
      // accepted.
      if (i + 1 >= line.size() || (line[i + 1] != '\\' && line[i + 1] != '"')) return std::nullopt;
      value.name.push_back(line[i + 1]);
      i += 2;
      continue;
    }
    if (IsControl(c)) return std::nullopt;
    value.name.push_back(c);
    ++i;
  }
  std::string_view rest = line.substr(i);
  if (!rest.starts_with('=')) return std::nullopt;
  rest.remove_prefix(1);

  if (rest.starts_with("dword:")) {
    rest.remove_prefix(6);
    // ParseHexNumber would take fewer digits; the dword form needs all eight, as AppendValueLine
    // writes them.
    if (rest.size() != 8) return std::nullopt;
    const std::optional<std::uint32_t> number = ParseHexNumber(rest);
    if (!number) return std::nullopt;
    value.type = kRegDword;
    // Lowest byte first: dword:00000102 becomes 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) {
      value.bytes.push_back(static_cast<std::uint8_t>(*number >> shift));
    }
    return value;
  }
  if (rest.starts_with("hex:")) {
    rest.remove_prefix(4);
    value.type = kRegBinary;
  } else if (rest.starts_with("hex(")) {
    rest.remove_prefix(4);
    // The type is hexadecimal as well: hex(10): means type 16.
    const std::size_t close = rest.find("):");
    if (close == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint32_t> type = ParseHexNumber(rest.substr(0, close));
    if (!type) return std::nullopt;
    value.type = *type;
    rest.remove_prefix(close + 2);
  } else {
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> bytes = ParseHexBytes(rest);
  if (!bytes) return std::nullopt;
  value.bytes = std::move(*bytes);
  return value;
}

// Gives the first match, ignoring ASCII case. The parser and SetRegistryFileValue look here before
// they add a value, which keeps the names in a list unique.
RegistryValue* FindValue(std::vector<RegistryValue>& values, std::string_view name) {
  for (RegistryValue& value : values) {
    if (EqualIgnoringCase(value.name, name)) return &value;
  }
  return nullptr;
}

const RegistryValue* FindValue(const std::vector<RegistryValue>& values, std::string_view name) {
  for (const RegistryValue& value : values) {
    if (EqualIgnoringCase(value.name, name)) return &value;
  }
  return nullptr;
}

std::optional<std::string> HomeFolder() {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset, and the password database is asked instead.
  if (home != nullptr && home[0] != '\0') return std::string(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit, hence the fixed size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry;
  passwd* found = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves the result null, so
  // both are checked.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

std::optional<std::string> RootFolder(RegistryRoot root) {
  {
    const std::lock_guard lock(folderMutex);
    // May be nothing: the local machine root has no default folder, and its keys then have no
    // file.
    if (root == RegistryRoot::kLocalMachine) return localMachineFolder;
    if (currentUserFolder) return currentUserFolder;
  }
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as it would make the settings depend on the working
  // folder.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg);
  std::optional<std::string> home = HomeFolder();
  if (!home) return std::nullopt;
  return *home + "/.config";
}

const char* RootName(RegistryRoot root) {
  return root == RegistryRoot::kCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

// "a/b" gives "a", "/a" gives "/" and a bare name gives ".", so the result can always be opened as
// a folder.
std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes every missing folder of `path`, mode 0700. A component that exists and is no folder
// fails.
bool MakeFolders(const std::string& path) {
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    // Skips the empty pieces that a leading, doubled or trailing slash leaves.
    if (end > pos) {
      const std::string prefix = path.substr(0, end);
      struct stat info;
      if (stat(prefix.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) return false;
      } else if (errno != ENOENT || (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)) {
        return false;
      }
    }
    pos = end + 1;
  }
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Missing and failed are kept apart because Commit may create a missing file, but must not write a
// new one over a file it could not read.
enum class ReadStatus { kRead, kMissing, kFailed };

std::string Reason(const std::string& path, const char* reason) { return path + ": " + reason; }

// Opens a key file for reading. O_NONBLOCK: a pipe in its place must not stall the open (with
// the folder's lock held); anything but a regular file within the size limit is refused.
ReadStatus OpenKeyFile(const std::string& path, int& fd, struct stat& info, std::string& error) {
  do {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return ReadStatus::kMissing;
    error = Reason(path, std::strerror(errno));
    return ReadStatus::kFailed;
  }
  if (fstat(fd, &info) != 0) {
    error = Reason(path, std::strerror(errno));
  } else if (!S_ISREG(info.st_mode)) {
    error = Reason(path, "not a regular file");
  } else if (static_cast<std::uint64_t>(info.st_size) > kMaxRegistryFileBytes) {
    error = Reason(path, "larger than 1 MiB");
  } else {
    return ReadStatus::kRead;
  }
  // Every refusal after a successful open ends here, so the caller holds an open descriptor only
  // with kRead.
  close(fd);
  fd = -1;
  return ReadStatus::kFailed;
}

// Whether the key file is there, without reading it.
ReadStatus ProbeKeyFile(const std::string& path, struct stat& info, std::string& error) {
  int fd;
  const ReadStatus status = OpenKeyFile(path, fd, info, error);
  if (fd >= 0) close(fd);
  return status;
}

ReadStatus ReadKeyFile(const std::string& path, std::string& bytes, struct stat& info,
                       std::string& error) {
  bytes.clear();
  int fd;
  const ReadStatus status = OpenKeyFile(path, fd, info, error);
  if (status != ReadStatus::kRead) return status;
  // Room for one byte more than the size seen, so a file that grew since is noticed, and
  // never read past the limit.
  bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t done = 0;
  for (;;) {
    // With 10 bytes seen by fstat the buffer has 11: the first read normally fills 10 and the next
    // returns 0. A full buffer means the file has grown, and the room is doubled up to one byte
    // past the limit.
    if (done == bytes.size()) {
      if (done > kMaxRegistryFileBytes) {
        error = Reason(path, "larger than 1 MiB");
        close(fd);
        return ReadStatus::kFailed;
      }
      bytes.resize(std::min(2 * done, kMaxRegistryFileBytes + 1));
    }
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Reason(path, std::strerror(errno));
      close(fd);
      return ReadStatus::kFailed;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  // Drops the spare room, so the parser sees only bytes that were read.
  bytes.resize(done);
  return ReadStatus::kRead;
}

// A symbolic link's target is replaced, not the link.
std::string ResolveLinks(std::string path) {
  // The limit ends a loop of links that point at each other.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    // A path that does not exist is returned as it is, so a commit through a dangling link creates
    // the link's target.
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    // One byte more than the expected length: a completely filled buffer then shows that the
    // target may have been cut.
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    std::string next(target.data(), static_cast<std::size_t>(n));
    // A relative target counts from the link's own folder: "/a/x.reg" pointing to "y.reg" becomes
    // "/a/y.reg".
    path = next.starts_with('/') ? next : Folder(path) + "/" + next;
  }
  return path;
}

bool WriteAll(int fd, std::string_view bytes) {
  // write may take only part of the bytes, so the rest is offered again until nothing is left.
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Holds an exclusive advisory lock on a folder; closing the descriptor releases it.
class FolderLock {
 public:
  // Waits until the lock is free. The folder is locked rather than the key file because a commit's
  // rename puts a new file in place, and a lock on the old one would no longer keep anybody out.
  // Each object opens the folder itself, so threads of one process exclude each other too.
  explicit FolderLock(const std::string& folder) {
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    int result;
    do {
      result = flock(fd_, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // The constructor reports no error, so a caller has to ask this before it relies on the lock.
  bool Held() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Re-reads the key file under the folder's lock, applies `changes` and replaces the file
// atomically. With `onlyIfMissing` an existing file is left alone, and not read. On failure the
// old file stays as it was and `error` says why.
bool Commit(const std::string& file, std::string_view keyName,
            const std::vector<RegistryValue>& changes, bool onlyIfMissing, std::string& error) {
  // Resolved first, because the lock, the temporary file and the rename all belong in the folder
  // of the real file; a rename cannot cross file systems.
  const std::string target = ResolveLinks(file);
  const std::string folder = Folder(target);
  const FolderLock lock(folder);
  if (!lock.Held()) {
    error = Reason(folder, "cannot lock the folder");
    return false;
  }
  std::string bytes;
  struct stat info;
  const ReadStatus status =
      onlyIfMissing ? ProbeKeyFile(target, info, error) : ReadKeyFile(target, bytes, info, error);
  if (status == ReadStatus::kFailed) return false;
  if (status == ReadStatus::kRead && onlyIfMissing) return true;

  RegistryFileContents contents;
  // Parsed afresh rather than taken from the key's snapshot, which may be older than another
  // program's last commit. A missing file starts out empty.
  if (status == ReadStatus::kRead) contents = ParseRegistryFile(bytes);
  for (const RegistryValue& change : changes) SetRegistryFileValue(contents, change);
  const std::string text = FormatRegistryFile(keyName, contents);
  // A replaced file keeps its permission bits; a new one is for the owner alone.
  const mode_t mode = status == ReadStatus::kRead ? (info.st_mode & 07777) : 0600;

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = folder + "/." + BaseName(target) + "." + std::to_string(getpid()) + "." +
                std::to_string(temporaryCounter.fetch_add(1)) + ".tmp";
    // O_EXCL never opens an existing file. A name left over from an earlier process gives EEXIST,
    // and the next counter value is tried; other errors end the attempts.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = Reason(folder, "cannot create a temporary file: ") + std::strerror(errno);
    return false;
  }
  // The data must be on disk before the rename, or a crash could leave the key's name on an
  // incomplete file. fchmod sets the mode exactly, as the umask does not apply to it.
  bool written = WriteAll(fd, text) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  // Saved because close may change errno.
  const int writeErrno = errno;
  // close stands first in the condition so that it runs even after a failed write.
  written = close(fd) == 0 && written;
  if (!written) {
    error = Reason(temporary, std::strerror(writeErrno));
    unlink(temporary.c_str());
    return false;
  }
  const RegistryCommitHook hook = commitHook.load();
  if (hook != nullptr && !hook(temporary)) {
    error = Reason(temporary, "commit refused");
    unlink(temporary.c_str());
    return false;
  }
  // The rename swaps the files in one step, so RegistryKey::Open, which reads without the lock,
  // finds either the old contents or the new.
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    error = Reason(target, "cannot replace the file: ") + std::strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  // The rename is durable only once the folder is.
  fsync(lock.Fd());
  return true;
}

void AppendValueLine(std::string& text, const RegistryValue& value) {
  static constexpr char kHex[] = "0123456789abcdef";
  text.push_back('"');
  for (char c : value.name) {
    // The counterpart of the unescaping in ParseValueLine: a"b is written as a\"b.
    if (c == '\\' || c == '"') text.push_back('\\');
    text.push_back(c);
  }
  text.append("\"=");
  char number[16];
  // A dword value that does not have four bytes takes the hex form with its type number, so its
  // bytes survive unchanged.
  if (value.type == kRegDword && value.bytes.size() == 4) {
    const std::uint32_t dword = static_cast<std::uint32_t>(value.bytes[0]) |
                                static_cast<std::uint32_t>(value.bytes[1]) << 8 |
                                static_cast<std::uint32_t>(value.bytes[2]) << 16 |
                                static_cast<std::uint32_t>(value.bytes[3]) << 24;
    std::snprintf(number, sizeof number, "%08x", dword);
    text.append("dword:").append(number);
  } else {
    std::snprintf(number, sizeof number, "%x", value.type);
    text.append("hex(").append(number).append("):");
    for (std::size_t i = 0; i < value.bytes.size(); ++i) {
      if (i > 0) text.push_back(',');
      // High digit first: 0x2F becomes "2f".
      text.push_back(kHex[value.bytes[i] >> 4]);
      text.push_back(kHex[value.bytes[i] & 0x0F]);
    }
  }
  text.push_back('\n');
}

// Files whose unparsed lines were already noted on stderr.
std::mutex notedMutex;
std::set<std::string> notedFiles;

void NoteKeptLines(const std::string& file, int count) {
  {
    const std::lock_guard lock(notedMutex);
    // insert reports whether the name was new, so each file is noted once per process. The lock is
    // released before the printing.
    if (!notedFiles.insert(file).second) return;
  }
  std::fprintf(stderr, "settings: %s: %d line(s) do not parse; they are kept as they are\n",
               file.c_str(), count);
}

}  // namespace

// Builds two lists: the values, and the lines in file order. A line holds either the index of its
// value or -1 and its raw text, from which FormatRegistryFile can restore the order, comments and
// unparsed lines.
RegistryFileContents ParseRegistryFile(std::string_view bytes) {
  RegistryFileContents contents;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t newline = bytes.find('\n', pos);
    const std::string_view raw = bytes.substr(
        pos, newline == std::string_view::npos ? std::string_view::npos : newline - pos);
    pos = newline == std::string_view::npos ? bytes.size() : newline + 1;
    std::string_view line = raw;
    // Trimming affects just the view that is parsed; the raw text keeps its spaces and carriage
    // return.
    if (line.ends_with('\r')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    std::optional<RegistryValue> value;
    // Blank lines and comments have no value either, but do not count as malformed.
    if (!line.empty() && line[0] != ';' && line[0] != '#') {
      value = ParseValueLine(line);
      if (!value) ++contents.malformedLines;
    }
    // A repeated name adds no line. The later value replaces the earlier one in the earlier one's
    // place, so "A" with 1 followed by "a" with 2 leaves one value, "a" with 2.
    if (!value) {
      contents.lines.push_back({-1, std::string(raw)});
    } else if (RegistryValue* existing = FindValue(contents.values, value->name)) {
      *existing = std::move(*value);
    } else {
      contents.lines.push_back({static_cast<int>(contents.values.size()), {}});
      contents.values.push_back(std::move(*value));
    }
  }
  return contents;
}

void SetRegistryFileValue(RegistryFileContents& contents, const RegistryValue& value) {
  // An existing value keeps its place and the spelling of its name; only type and data change.
  if (RegistryValue* existing = FindValue(contents.values, value.name)) {
    existing->type = value.type;
    existing->bytes = value.bytes;
    return;
  }
  // The index is taken before the value is appended, so it is the one the value is about to get.
  contents.lines.push_back({static_cast<int>(contents.values.size()), {}});
  contents.values.push_back(value);
}

std::string FormatRegistryFile(std::string_view keyName, const RegistryFileContents& contents) {
  std::string text = "; ";
  text.append(keyName);
  const std::string header = text;
  text.push_back('\n');
  for (std::size_t i = 0; i < contents.lines.size(); ++i) {
    const RegistryFileLine& line = contents.lines[i];
    if (line.value >= 0 && static_cast<std::size_t>(line.value) < contents.values.size()) {
      AppendValueLine(text, contents.values[static_cast<std::size_t>(line.value)]);
      continue;
    }
    // A line whose index lies outside the value list is left out.
    if (line.value >= 0) continue;
    std::string_view kept = line.text;
    if (kept.ends_with('\r')) kept.remove_suffix(1);
    // The header was parsed as an ordinary comment line. Without this skip each rewrite would add
    // one more copy of it.
    if (i == 0 && kept == header) continue;
    text.append(line.text).push_back('\n');
  }
  return text;
}

std::string FormatRegistryFile(std::string_view keyName, std::span<const RegistryValue> values) {
  RegistryFileContents contents;
  // Goes through the setter, so of two entries with the same name the later data wins.
  for (const RegistryValue& value : values) SetRegistryFileValue(contents, value);
  return FormatRegistryFile(keyName, contents);
}

// With the root folder "/home/u/.config", the key Software\Foo\Bar becomes
// "/home/u/.config/foo/Bar.reg". Folder parts are lowered, while the last part keeps its case, so
// keys that differ there have different files.
std::optional<std::string> RegistryKeyFile(RegistryRoot root, std::string_view path) {
  std::optional<std::string> folder = RootFolder(root);
  if (!folder) return std::nullopt;
  // Longer than 9, so that something is left after the prefix is removed.
  if (path.size() > 9 && EqualIgnoringCase(path.substr(0, 9), "SOFTWARE\\")) path.remove_prefix(9);
  std::string file = *folder;
  while (file.size() > 1 && file.back() == '/') file.pop_back();
  for (;;) {
    const std::size_t end = path.find('\\');
    const std::string_view part = path.substr(0, end);
    // An empty part, a dot name or a slash could lead to another folder, and a zero byte would cut
    // the path short in system calls. The explicit length 2 makes the zero byte part of the search
    // set.
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
      return std::nullopt;
    }
    // The root folder already ends in a slash.
    if (file != "/") file.push_back('/');
    if (end == std::string_view::npos) {
      file.append(part).append(".reg");
      return file;
    }
    for (char c : part) file.push_back(LowerAscii(c));
    path.remove_prefix(end + 1);
  }
}

// Passing nothing returns the current user's root to the environment's folder and leaves the local
// machine root without one.
void SetRegistryFolder(RegistryRoot root, std::optional<std::string> folder) {
  const std::lock_guard lock(folderMutex);
  (root == RegistryRoot::kCurrentUser ? currentUserFolder : localMachineFolder) = std::move(folder);
}

// Returns the previous hook so that the caller can put it back.
RegistryCommitHook SetRegistryCommitHook(RegistryCommitHook hook) {
  return commitHook.exchange(hook);
}

// Saves pending changes as well. The result cannot be returned from here, so a caller who needs it
// calls Close first.
RegistryKey::~RegistryKey() { Close(); }

bool RegistryKey::Open(RegistryRoot root, std::string_view path, RegistryAccess access) {
  // Saves and ends whatever key this object had open, before its members are reused.
  Close();
  error_.clear();
  const std::optional<std::string> file = RegistryKeyFile(root, path);
  if (!file) {
    error_ =
        std::string("no settings file for the key ") + RootName(root) + "\\" + std::string(path);
    return false;
  }
  const std::string keyName = std::string(RootName(root)) + "\\" + std::string(path);
  if (access == RegistryAccess::kFull) {
    if (!MakeFolders(Folder(*file))) {
      error_ = Reason(Folder(*file), "cannot make the folder");
      return false;
    }
    // With no changes and the only-if-missing flag, this creates a file holding just the header
    // line, or leaves an existing file untouched.
    if (!Commit(*file, keyName, {}, true, error_)) return false;
  }
  std::string bytes;
  struct stat info;
  const ReadStatus status = ReadKeyFile(*file, bytes, info, error_);
  if (status != ReadStatus::kRead) {
    // ReadKeyFile fills in no reason for a missing file.
    if (status == ReadStatus::kMissing) error_ = Reason(*file, "no such file");
    return false;
  }
  RegistryFileContents contents = ParseRegistryFile(bytes);
  if (contents.malformedLines > 0) NoteKeptLines(*file, contents.malformedLines);
  // The members are set only after every step has succeeded, so a failed open leaves the key
  // closed.
  open_ = true;
  access_ = access;
  file_ = *file;
  keyName_ = keyName;
  values_ = std::move(contents.values);
  changes_.clear();
  return true;
}

std::optional<RegistryValue> RegistryKey::Query(std::string_view name) const {
  if (!open_) return std::nullopt;
  // Pending changes come first, so a value that was just set is seen before it is saved.
  if (const RegistryValue* value = FindValue(changes_, name)) return *value;
  if (const RegistryValue* value = FindValue(values_, name)) return *value;
  return std::nullopt;
}

bool RegistryKey::Set(std::string_view name, std::uint32_t type,
                      std::span<const std::uint8_t> bytes) {
  if (!open_ || access_ != RegistryAccess::kFull || HasControl(name)) return false;
  // Repeated sets of one name are merged into a single change, which takes the last type and data.
  // Nothing reaches the file before Close.
  if (RegistryValue* existing = FindValue(changes_, name)) {
    existing->type = type;
    existing->bytes.assign(bytes.begin(), bytes.end());
  } else {
    changes_.push_back({std::string(name), type, {bytes.begin(), bytes.end()}});
  }
  return true;
}

bool RegistryKey::Close() {
  // Makes a second call harmless: after an explicit Close the destructor writes nothing.
  if (!open_) return true;
  bool result = true;
  // A key that was only read does not cause its file to be rewritten.
  if (!changes_.empty()) {
    error_.clear();
    result = Commit(file_, keyName_, changes_, false, error_);
    if (!result) std::fprintf(stderr, "settings: not saved: %s\n", error_.c_str());
  }
  // The key ends up closed even when the save failed. The pending changes are dropped, but error_
  // keeps the reason.
  open_ = false;
  file_.clear();
  keyName_.clear();
  values_.clear();
  changes_.clear();
  return result;
}

bool DeleteKey(RegistryRoot root, std::string_view path) {
  const std::optional<std::string> file = RegistryKeyFile(root, path);
  if (!file) return false;
  // Under the commit lock, so a delete never falls between a commit's read and its rename; a
  // linked key file loses its target, as a commit replaces the target.
  const std::string target = ResolveLinks(*file);
  const std::string folder = Folder(target);
  const FolderLock lock(folder);
  if (!lock.Held()) {
    struct stat info;
    // A missing folder means that the key does not exist, which counts as deleted. Other reasons
    // for not getting the lock are failures.
    return stat(folder.c_str(), &info) != 0 && errno == ENOENT;
  }
  // A file that is already gone counts as success too.
  if (unlink(target.c_str()) != 0) return errno == ENOENT;
  // As in a commit, the removal lasts through a crash only once the folder is on disk.
  fsync(lock.Fd());
  return true;
}

}  // namespace host
