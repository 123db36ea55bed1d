#include "tools/archive/archive_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/core/data/archive_format.h"
#include "tools/archive/entries_file.h"
#include "tools/archive/file_bytes.h"

namespace qrvtools {
namespace {

constexpr std::size_t kMaxEntries = 65'535;

void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Two unrelated 64-bit hashes of an input's bytes: with its size, what the caches below find a
// packed chain or a whole archive by.
struct Fingerprint {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
};

// A multiply-and-fold hash eight bytes at a time: every test process hashes megabytes of
// entries on its way to the caches, and a byte-wise hash was a tenth of a short test.
std::uint64_t WordHash(std::string_view bytes) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = 0xcbf29ce484222325u ^ bytes.size();
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  std::uint64_t tail = 0;
  if (at < bytes.size()) std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
  hash = (hash ^ tail) * kMultiplier;
  return hash ^ (hash >> 32);
}

Fingerprint FingerprintOf(std::span<const std::uint8_t> data) {
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  return {WordHash(bytes), std::hash<std::string_view>{}(bytes)};
}

// The folder QRV_PACK_CACHE names (the test runner sets it to a folder of the build), or empty.
std::filesystem::path CacheFolder() {
  const char* folder = std::getenv("QRV_PACK_CACHE");
  if (folder == nullptr || *folder == '\0') return {};
  return folder;
}

// Written under a name of its own and renamed, so a process running beside never reads half.
void WriteCached(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  static std::atomic<unsigned> serial{0};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%ld-%u.part", static_cast<long>(::getpid()), serial++);
  std::filesystem::path temporary = file;
  temporary += suffix;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      out.close();
      std::filesystem::remove(temporary, error);
      return;
    }
  }
  std::filesystem::rename(temporary, file, error);
  if (error) std::filesystem::remove(temporary, error);
}

// Packing is the slow part of writing a data folder, and tests write the same entries again
// and again, each test in a process of its own: chains already packed are reused from this
// process's memory, and from the cache folder when there is one. A chain is found by the
// input's size, method, body limit and fingerprint; its byte limit keeps a long run from
// holding every chain it packed.
class PackCache {
 public:
  std::shared_ptr<const std::vector<std::uint8_t>> Pack(std::span<const std::uint8_t> data,
                                                        const PackOptions& options,
                                                        const Fingerprint& print) {
    const Key key{print.a, print.b, data.size(), options.method, options.bodyLimit};
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      auto [first, last] = chains_.equal_range(key.a);
      for (auto it = first; it != last; ++it) {
        if (it->second.key == key) return it->second.chain;
      }
    }
    const std::filesystem::path file = CacheFile(key);
    std::optional<std::vector<std::uint8_t>> chain;
    if (!file.empty()) {
      chain = ReadFileBytes(file);
      if (chain && chain->empty()) chain.reset();
    }
    if (!chain) {
      chain = qrvtools::Pack(data, options);
      if (!file.empty()) WriteCached(file, *chain);
    }
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(*chain));
    const std::lock_guard<std::mutex> lock(mutex_);
    if (bytes_ + shared->size() > kLimit) {
      chains_.clear();
      bytes_ = 0;
    }
    if (shared->size() <= kLimit) {
      chains_.emplace(key.a, Packed{key, shared});
      bytes_ += shared->size();
    }
    return shared;
  }

 private:
  static constexpr std::size_t kLimit = 256u << 20;
  struct Key {
    std::uint64_t a;
    std::uint64_t b;
    std::size_t size;
    PackMethod method;
    std::size_t bodyLimit;
    bool operator==(const Key&) const = default;
  };
  struct Packed {
    Key key;
    std::shared_ptr<const std::vector<std::uint8_t>> chain;
  };

  static std::filesystem::path CacheFile(const Key& key) {
    const std::filesystem::path folder = CacheFolder();
    if (folder.empty()) return {};
    char name[96];
    std::snprintf(name, sizeof name, "%016llx-%016llx-%zu-%d-%zu.chain",
                  static_cast<unsigned long long>(key.a), static_cast<unsigned long long>(key.b),
                  key.size, static_cast<int>(key.method), key.bodyLimit);
    return folder / name;
  }

  std::mutex mutex_;
  std::unordered_multimap<std::uint64_t, Packed> chains_;
  std::size_t bytes_ = 0;
};

PackCache& Chains() {
  static PackCache cache;
  return cache;
}

std::vector<std::uint8_t> BuildArchiveOf(std::span<const ArchiveEntry* const> entries,
                                         std::span<const Fingerprint> prints) {
  if (entries.size() > kMaxEntries) {
    throw std::invalid_argument("an archive holds at most 65535 entries, not " +
                                std::to_string(entries.size()));
  }
  const std::size_t count = entries.size();
  std::vector<std::uint8_t> out(kArchiveHeaderSize + 4 * (count + 1), 0);
  PutU16(out, kArchiveCountOffset, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    PutU32(out, kArchiveHeaderSize + 4 * i, static_cast<std::uint32_t>(out.size()));
    const ArchiveEntry* entry = entries[i];
    if (entry == nullptr) continue;
    if (entry->kind == ArchiveEntry::Kind::kPacked) {
      const Fingerprint print = prints.empty() ? FingerprintOf(entry->data) : prints[i];
      const auto chain = Chains().Pack(entry->data, entry->options, print);
      out.insert(out.end(), chain->begin(), chain->end());
    } else if (entry->kind == ArchiveEntry::Kind::kRaw) {
      out.insert(out.end(), entry->data.begin(), entry->data.end());
    }
    if (out.size() > 0xFFFF'FFFFu) throw std::invalid_argument("archive larger than 4 GiB");
  }
  PutU32(out, kArchiveHeaderSize + 4 * count, static_cast<std::uint32_t>(out.size()));
  return out;
}

// Writes an archive file. With a cache folder, a whole archive already built from the same
// entries (found by the fingerprints of every entry's kind, options and bytes) is copied from
// it, which the kernel does without the process touching the bytes: the test fixtures write
// the same eight archives for nearly every test.
void WriteArchiveOf(const std::filesystem::path& path,
                    std::span<const ArchiveEntry* const> entries) {
  const std::filesystem::path folder = CacheFolder();
  if (folder.empty()) {
    WriteFile(path, BuildArchiveOf(entries, {}));
    return;
  }
  std::vector<Fingerprint> prints(entries.size());
  std::vector<std::uint64_t> summary;
  summary.reserve(entries.size() * 6);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ArchiveEntry* entry = entries[i];
    const ArchiveEntry::Kind kind = entry == nullptr ? ArchiveEntry::Kind::kEmpty : entry->kind;
    if (kind != ArchiveEntry::Kind::kEmpty) prints[i] = FingerprintOf(entry->data);
    const bool packed = kind == ArchiveEntry::Kind::kPacked;
    summary.insert(
        summary.end(),
        {static_cast<std::uint64_t>(kind),
         packed ? static_cast<std::uint64_t>(entry->options.method) : 0,
         packed ? static_cast<std::uint64_t>(entry->options.bodyLimit) : 0,
         kind == ArchiveEntry::Kind::kEmpty ? 0 : entry->data.size(), prints[i].a, prints[i].b});
  }
  const Fingerprint print =
      FingerprintOf({reinterpret_cast<const std::uint8_t*>(summary.data()), summary.size() * 8});
  char name[96];
  std::snprintf(name, sizeof name, "%016llx-%016llx-%zu.archive",
                static_cast<unsigned long long>(print.a), static_cast<unsigned long long>(print.b),
                entries.size());
  const std::filesystem::path cached = folder / name;
  std::error_code error;
  if (std::filesystem::copy_file(cached, path, std::filesystem::copy_options::overwrite_existing,
                                 error) &&
      !error) {
    return;
  }
  const std::vector<std::uint8_t> bytes = BuildArchiveOf(entries, prints);
  WriteFile(path, bytes);
  WriteCached(cached, bytes);
}

// The cached copy of a data folder written from an entries file and overrides: its folder in
// the cache, named by the file's identity and the overrides' kinds, options and fingerprints;
// empty without a cache folder or when the file cannot be found.
std::filesystem::path SavedFolderOf(const std::filesystem::path& entriesFile,
                                    std::span<const std::map<FileId, ArchiveEntry>* const> layers) {
  const std::filesystem::path cache = CacheFolder();
  struct stat status {};
  if (cache.empty() || ::stat(entriesFile.c_str(), &status) != 0) return {};
  std::vector<std::uint64_t> summary = {
      static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
      static_cast<std::uint64_t>(status.st_size), static_cast<std::uint64_t>(status.st_mtim.tv_sec),
      static_cast<std::uint64_t>(status.st_mtim.tv_nsec)};
  for (const std::map<FileId, ArchiveEntry>* layer : layers) {
    // A layer's end is marked, so an entry cannot pass for one of the next layer's.
    summary.push_back(~std::uint64_t{0});
    for (const auto& [id, entry] : *layer) {
      const Fingerprint print = FingerprintOf(entry.data);
      summary.insert(summary.end(), {id, static_cast<std::uint64_t>(entry.kind),
                                     static_cast<std::uint64_t>(entry.options.method),
                                     static_cast<std::uint64_t>(entry.options.bodyLimit),
                                     entry.data.size(), print.a, print.b});
    }
  }
  const Fingerprint print =
      FingerprintOf({reinterpret_cast<const std::uint8_t*>(summary.data()), summary.size() * 8});
  char name[64];
  std::snprintf(name, sizeof name, "%016llx-%016llx.folder",
                static_cast<unsigned long long>(print.a), static_cast<unsigned long long>(print.b));
  return cache / name;
}

// Copies the eight archives of `from` to `to`; false when one is missing.
bool CopyArchives(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  for (const char* name : kArchiveFileNames) {
    // The names start with the game's '\'.
    if (!std::filesystem::copy_file(from / (name + 1), to / (name + 1),
                                    std::filesystem::copy_options::overwrite_existing, error) ||
        error) {
      return false;
    }
  }
  return true;
}

void WriteDataFolderOf(const std::filesystem::path& folder,
                       std::span<const std::map<FileId, ArchiveEntry>* const> layers) {
  // The entries stay where they are: a data folder is megabytes, written for most tests.
  std::vector<const ArchiveEntry*> archives[kArchiveCount];
  for (const auto* layer : layers) {
    for (const auto& [id, entry] : *layer) {
      const std::uint32_t archive = ArchiveOf(id);
      if (archive >= kArchiveCount) {
        throw std::invalid_argument("file id " + std::to_string(id) + " names no archive");
      }
      std::vector<const ArchiveEntry*>& list = archives[archive];
      if (list.size() <= IndexOf(id)) list.resize(IndexOf(id) + 1, nullptr);
      list[IndexOf(id)] = &entry;
    }
  }
  std::filesystem::create_directories(folder);
  for (int archive = 0; archive < kArchiveCount; ++archive) {
    // The names start with the game's '\'.
    WriteArchiveOf(folder / (kArchiveFileNames[archive] + 1), archives[archive]);
  }
}

// Keeps a copy of the eight archives of `folder` as `saved`: copied under a name of its own and
// renamed whole, so a process beside never finds half; when another process got there first,
// its copy stays.
void SaveFolder(const std::filesystem::path& folder, const std::filesystem::path& saved) {
  static std::atomic<unsigned> serial{0};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%ld-%u.part", static_cast<long>(::getpid()), serial++);
  std::filesystem::path temporary = saved;
  temporary += suffix;
  std::error_code error;
  std::filesystem::create_directories(temporary, error);
  if (error || !CopyArchives(folder, temporary)) {
    std::filesystem::remove_all(temporary, error);
    return;
  }
  std::filesystem::rename(temporary, saved, error);
  if (error) std::filesystem::remove_all(temporary, error);
}

std::vector<const ArchiveEntry*> Pointers(std::span<const ArchiveEntry> entries) {
  std::vector<const ArchiveEntry*> pointers(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) pointers[i] = &entries[i];
  return pointers;
}

std::optional<std::size_t> ParseCount(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::uint8_t> BuildArchive(std::span<const ArchiveEntry> entries) {
  return BuildArchiveOf(Pointers(entries), {});
}

void WriteArchiveFile(const std::filesystem::path& path, std::span<const ArchiveEntry> entries) {
  WriteArchiveOf(path, Pointers(entries));
}

void WriteDataFolder(const std::filesystem::path& folder,
                     const std::map<FileId, ArchiveEntry>& entries) {
  WriteDataFolder(folder, entries, {});
}

void WriteDataFolder(const std::filesystem::path& folder,
                     const std::map<FileId, ArchiveEntry>& entries,
                     const std::map<FileId, ArchiveEntry>& overrides) {
  const std::map<FileId, ArchiveEntry>* layers[] = {&entries, &overrides};
  WriteDataFolderOf(folder, layers);
}

bool WriteDataFolderFromEntriesFile(const std::filesystem::path& folder,
                                    const std::filesystem::path& entriesFile,
                                    const std::map<FileId, ArchiveEntry>& overrides) {
  const std::map<FileId, ArchiveEntry>* layers[] = {&overrides};
  return WriteDataFolderFromEntriesFile(folder, entriesFile, layers);
}

bool WriteDataFolderFromEntriesFile(
    const std::filesystem::path& folder, const std::filesystem::path& entriesFile,
    std::span<const std::map<FileId, ArchiveEntry>* const> overrides) {
  const std::filesystem::path saved = SavedFolderOf(entriesFile, overrides);
  std::error_code error;
  if (!saved.empty() && std::filesystem::is_directory(saved, error)) {
    std::filesystem::create_directories(folder, error);
    if (CopyArchives(saved, folder)) return true;
  }
  const std::optional<std::map<FileId, ArchiveEntry>> entries = ReadEntriesFile(entriesFile);
  if (!entries) return false;
  std::vector<const std::map<FileId, ArchiveEntry>*> layers = {&*entries};
  layers.insert(layers.end(), overrides.begin(), overrides.end());
  WriteDataFolderOf(folder, layers);
  if (!saved.empty()) SaveFolder(folder, saved);
  return true;
}

int RunArchiveWriter(std::span<const std::string_view> args, std::ostream& errors) {
  constexpr const char* kUsage = "usage: archive-writer <out.dat> <manifest> [--entries N]\n";
  if (args.size() != 2 && !(args.size() == 4 && args[2] == "--entries")) {
    errors << kUsage;
    return 2;
  }
  std::optional<std::size_t> forcedCount;
  if (args.size() == 4) {
    forcedCount = ParseCount(args[3]);
    if (!forcedCount || *forcedCount > kMaxEntries) {
      errors << "archive-writer: --entries needs a count of 0 to 65535, not '" << args[3] << "'\n";
      return 2;
    }
  }
  const std::filesystem::path output(args[0]);
  const std::filesystem::path manifestPath(args[1]);
  std::ifstream manifest(manifestPath);
  if (!manifest) {
    errors << "archive-writer: cannot read " << manifestPath.string() << '\n';
    return 1;
  }

  std::map<std::size_t, ArchiveEntry> named;
  std::string line;
  for (int lineNumber = 1; std::getline(manifest, line); ++lineNumber) {
    const auto fail = [&](const std::string& message) {
      errors << "archive-writer: " << manifestPath.string() << ':' << lineNumber << ": " << message
             << '\n';
      return 1;
    };
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream fields(line);
    std::string indexText, kind, file, extra;
    if (!(fields >> indexText)) continue;
    fields >> kind >> file >> extra;
    if (!extra.empty()) return fail("too many fields");
    const std::optional<std::size_t> index = ParseCount(indexText);
    if (!index || *index >= kMaxEntries) return fail("bad entry index '" + indexText + "'");
    if (named.contains(*index)) return fail("entry " + indexText + " named twice");
    ArchiveEntry entry;
    if (kind == "empty") {
      if (!file.empty()) return fail("an empty entry takes no file");
    } else {
      const std::optional<PackMethod> method = PackMethodFromName(kind);
      if (kind != "raw" && (!method || *method == PackMethod::kAlternating)) {
        return fail("kind must be tokens, bits, raw or empty, not '" + kind + "'");
      }
      if (file.empty()) return fail("entry " + indexText + " needs a file");
      std::filesystem::path source(file);
      if (source.is_relative()) source = manifestPath.parent_path() / source;
      std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(source);
      if (!bytes) return fail("cannot read " + source.string());
      entry = kind == "raw" ? ArchiveEntry::Raw(std::move(*bytes))
                            : ArchiveEntry::Packed(std::move(*bytes), {.method = *method});
    }
    named.emplace(*index, std::move(entry));
  }

  std::size_t count = named.empty() ? 0 : named.rbegin()->first + 1;
  if (forcedCount) {
    if (*forcedCount < count) {
      errors << "archive-writer: --entries " << *forcedCount << " leaves out entry " << count - 1
             << '\n';
      return 1;
    }
    count = *forcedCount;
  }
  std::vector<ArchiveEntry> entries(count);
  for (auto& [index, entry] : named) entries[index] = std::move(entry);
  try {
    WriteArchiveFile(output, entries);
  } catch (const std::exception& e) {
    errors << "archive-writer: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace qrvtools
