#include "tools/archive/archive_writer.h"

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
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/core/data/archive_format.h"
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

// Packing is the slow part of writing a data folder, and tests write the same entries again
// and again, each test in a process of its own: chains already packed are reused from this
// process's memory, and from the folder QRV_PACK_CACHE names when it is set (the test
// runner sets it to a folder of the build). A chain is found by the input's size, method,
// body limit and two unrelated 64-bit hashes of its bytes. The memory cache holds inputs
// whole and compares them; its byte limit keeps a long run from holding every entry it packed.
class PackCache {
 public:
  std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> data, const PackOptions& options) {
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    const std::uint64_t hashA = WordHash(bytes);
    const std::uint64_t hashB = std::hash<std::string_view>{}(bytes);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      auto [first, last] = chains_.equal_range(hashA);
      for (auto it = first; it != last; ++it) {
        const Packed& packed = it->second;
        if (packed.options.method == options.method &&
            packed.options.bodyLimit == options.bodyLimit &&
            std::equal(packed.data.begin(), packed.data.end(), data.begin(), data.end())) {
          return packed.chain;
        }
      }
    }
    const std::filesystem::path file = CacheFile(hashA, hashB, data.size(), options);
    std::optional<std::vector<std::uint8_t>> chain;
    if (!file.empty()) chain = ReadCached(file);
    if (!chain) {
      chain = qrvtools::Pack(data, options);
      if (!file.empty()) WriteCached(file, *chain);
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t cost = data.size() + chain->size();
    if (bytes_ + cost > kLimit) {
      chains_.clear();
      bytes_ = 0;
    }
    if (cost <= kLimit) {
      chains_.emplace(hashA, Packed{options, {data.begin(), data.end()}, *chain});
      bytes_ += cost;
    }
    return *chain;
  }

 private:
  static constexpr std::size_t kLimit = 256u << 20;
  struct Packed {
    PackOptions options;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> chain;
  };

  // A multiply-and-fold hash eight bytes at a time: every test process hashes megabytes of
  // entries on its way to the cache, and a byte-wise hash was a tenth of a short test.
  static std::uint64_t WordHash(std::string_view bytes) {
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

  static std::filesystem::path CacheFile(std::uint64_t hashA, std::uint64_t hashB, std::size_t size,
                                         const PackOptions& options) {
    const char* folder = std::getenv("QRV_PACK_CACHE");
    if (folder == nullptr || *folder == '\0') return {};
    char name[96];
    std::snprintf(name, sizeof name, "%016llx-%016llx-%zu-%d-%zu.chain",
                  static_cast<unsigned long long>(hashA), static_cast<unsigned long long>(hashB),
                  size, static_cast<int>(options.method), options.bodyLimit);
    return std::filesystem::path(folder) / name;
  }

  static std::optional<std::vector<std::uint8_t>> ReadCached(const std::filesystem::path& file) {
    std::optional<std::vector<std::uint8_t>> chain = ReadFileBytes(file);
    if (!chain || chain->empty()) return std::nullopt;
    return chain;
  }

  // Written under a name of its own and renamed, so a test running beside never reads half.
  static void WriteCached(const std::filesystem::path& file,
                          const std::vector<std::uint8_t>& chain) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    static std::atomic<unsigned> serial{0};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u.part", static_cast<long>(::getpid()), serial++);
    std::filesystem::path temporary = file;
    temporary += suffix;
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(chain.data()),
                static_cast<std::streamsize>(chain.size()));
      if (!out) {
        out.close();
        std::filesystem::remove(temporary, error);
        return;
      }
    }
    std::filesystem::rename(temporary, file, error);
    if (error) std::filesystem::remove(temporary, error);
  }

  std::mutex mutex_;
  std::unordered_multimap<std::uint64_t, Packed> chains_;
  std::size_t bytes_ = 0;
};

std::vector<std::uint8_t> PackOnce(std::span<const std::uint8_t> data, const PackOptions& options) {
  static PackCache cache;
  return cache.Pack(data, options);
}

std::optional<std::size_t> ParseCount(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::uint8_t> BuildArchive(std::span<const ArchiveEntry> entries) {
  if (entries.size() > kMaxEntries) {
    throw std::invalid_argument("an archive holds at most 65535 entries, not " +
                                std::to_string(entries.size()));
  }
  const std::size_t count = entries.size();
  std::vector<std::uint8_t> out(kArchiveHeaderSize + 4 * (count + 1), 0);
  PutU16(out, kArchiveCountOffset, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) {
    PutU32(out, kArchiveHeaderSize + 4 * i, static_cast<std::uint32_t>(out.size()));
    const ArchiveEntry& entry = entries[i];
    if (entry.kind == ArchiveEntry::Kind::kPacked) {
      const std::vector<std::uint8_t> chain = PackOnce(entry.data, entry.options);
      out.insert(out.end(), chain.begin(), chain.end());
    } else if (entry.kind == ArchiveEntry::Kind::kRaw) {
      out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    if (out.size() > 0xFFFF'FFFFu) throw std::invalid_argument("archive larger than 4 GiB");
  }
  PutU32(out, kArchiveHeaderSize + 4 * count, static_cast<std::uint32_t>(out.size()));
  return out;
}

void WriteArchiveFile(const std::filesystem::path& path, std::span<const ArchiveEntry> entries) {
  WriteFile(path, BuildArchive(entries));
}

void WriteDataFolder(const std::filesystem::path& folder,
                     const std::map<FileId, ArchiveEntry>& entries) {
  std::vector<ArchiveEntry> archives[kArchiveCount];
  for (const auto& [id, entry] : entries) {
    const std::uint32_t archive = ArchiveOf(id);
    if (archive >= kArchiveCount) {
      throw std::invalid_argument("file id " + std::to_string(id) + " names no archive");
    }
    std::vector<ArchiveEntry>& list = archives[archive];
    if (list.size() <= IndexOf(id)) list.resize(IndexOf(id) + 1);
    list[IndexOf(id)] = entry;
  }
  std::filesystem::create_directories(folder);
  for (int archive = 0; archive < kArchiveCount; ++archive) {
    // The names start with the game's '\'.
    WriteArchiveFile(folder / (kArchiveFileNames[archive] + 1), archives[archive]);
  }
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
