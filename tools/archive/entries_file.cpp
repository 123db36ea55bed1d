/*
 * Turns a map of archive entries into one flat little-endian byte stream and back. Writing gathers
 * the whole stream in memory, stores it under a temporary name and renames that into place.
 * Reading maps the file, or loads it when mapping fails, and walks it with a cursor that checks
 * bounds before each field; a single bad field discards the whole result. Both sides must keep the
 * same field order and widths, since nothing in the stream describes them.
 */
#include "tools/archive/entries_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tools/archive/byte_append.h"
#include "tools/archive/file_bytes.h"

namespace qrvtools {
namespace {

// No terminating zero is stored, so sizeof gives exactly the eight bytes written and compared.
constexpr char kEntriesMagic[8] = {'Q', 'R', 'V', 'E', 'N', 'T', 'R', '1'};

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads little-endian fields from the front of the file's bytes; any read past the end fails.
class EntriesReader {
 public:
  explicit EntriesReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool U64(std::uint64_t& value) {
    if (bytes_.size() - at_ < 8) return false;
    value = 0;
    for (int i = 0; i < 8; ++i) value |= std::uint64_t{bytes_[at_ + i]} << (8 * i);
    at_ += 8;
    return true;
  }
  bool U32(std::uint32_t& value) {
    std::uint64_t wide = 0;
    if (bytes_.size() - at_ < 4) return false;
    // Widened before the shift: a byte promoted to int and shifted by 24 could reach the sign bit.
    for (int i = 0; i < 4; ++i) wide |= std::uint64_t{bytes_[at_ + i]} << (8 * i);
    at_ += 4;
    value = static_cast<std::uint32_t>(wide);
    return true;
  }
  bool Bytes(std::uint64_t size, std::vector<std::uint8_t>& out) {
    // Compares with what is left instead of adding at_ + size, which could wrap for a huge size
    // from a damaged file; at_ never exceeds the span's length, so the subtraction cannot wrap.
    if (bytes_.size() - at_ < size) return false;
    out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
               bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + size));
    at_ += size;
    return true;
  }
  // Must come first: it looks at the front of the span and sets the cursor absolutely, whatever
  // was read before.
  bool Magic() {
    if (bytes_.size() < sizeof kEntriesMagic ||
        std::memcmp(bytes_.data(), kEntriesMagic, sizeof kEntriesMagic) != 0) {
      return false;
    }
    at_ = sizeof kEntriesMagic;
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// A file's bytes mapped read-only: the entries are copied once, from the page cache into their
// own vectors, not through a buffer of the whole file first (every test program reads megabytes).
class MappedFile {
 public:
  explicit MappedFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    // mmap rejects a length of zero, so an empty file stays unmapped and takes the caller's
    // fallback, as does anything that is not a regular file.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
      void* address =
          ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (address != MAP_FAILED) {
        data_ = static_cast<const std::uint8_t*>(address);
        size_ = static_cast<std::size_t>(info.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  }
  // A copy would unmap the same pages a second time.
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool Mapped() const { return data_ != nullptr; }
  std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

void WriteEntriesFile(const std::filesystem::path& path,
                      const std::map<FileId, ArchiveEntry>& entries) {
  std::vector<std::uint8_t> out(std::begin(kEntriesMagic), std::end(kEntriesMagic));
  // The header takes 8 + 4 bytes and each entry 28 bytes of fields plus its data: one entry of 5
  // bytes makes 12 + 28 + 5 = 45.
  PutU32(out, static_cast<std::uint32_t>(entries.size()));
  for (const auto& [id, entry] : entries) {
    PutU32(out, id);
    PutU32(out, static_cast<std::uint32_t>(entry.kind));
    PutU32(out, static_cast<std::uint32_t>(entry.options.method));
    PutU64(out, entry.options.bodyLimit);
    PutU64(out, entry.data.size());
    out.insert(out.end(), entry.data.begin(), entry.data.end());
  }
  std::filesystem::path temporary = path;
  temporary += ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) throw std::runtime_error("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, path);
}

std::optional<std::map<FileId, ArchiveEntry>> ReadEntriesFile(const std::filesystem::path& path) {
  const MappedFile mapped(path);
  std::optional<std::vector<std::uint8_t>> read;
  if (!mapped.Mapped()) {
    read = ReadFileBytes(path);
    if (!read) return std::nullopt;
  }
  // The reader only borrows its bytes, so mapped and read must both outlive it.
  EntriesReader reader(mapped.Mapped() ? mapped.Bytes() : std::span<const std::uint8_t>(*read));
  std::uint32_t count = 0;
  if (!reader.Magic() || !reader.U32(count)) return std::nullopt;
  std::map<FileId, ArchiveEntry> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t id = 0, kind = 0, method = 0;
    std::uint64_t bodyLimit = 0, size = 0;
    ArchiveEntry entry;
    if (!reader.U32(id) || !reader.U32(kind) || !reader.U32(method) || !reader.U64(bodyLimit) ||
        !reader.U64(size) || !reader.Bytes(size, entry.data)) {
      return std::nullopt;
    }
    // Checked before the casts, and only right while kPacked and kAlternating stay the last
    // enumerators.
    if (kind > static_cast<std::uint32_t>(ArchiveEntry::Kind::kPacked) ||
        method > static_cast<std::uint32_t>(PackMethod::kAlternating)) {
      return std::nullopt;
    }
    entry.kind = static_cast<ArchiveEntry::Kind>(kind);
    entry.options.method = static_cast<PackMethod>(method);
    entry.options.bodyLimit = static_cast<std::size_t>(bodyLimit);
    // A repeated id keeps the later entry.
    entries[id] = std::move(entry);
  }
  // Leftover bytes mean the count and the contents disagree.
  if (!reader.AtEnd()) return std::nullopt;
  return entries;
}

}  // namespace qrvtools
