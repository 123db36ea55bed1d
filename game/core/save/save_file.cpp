#include "game/core/save/save_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/core/base/exceptions.h"
#include "game/core/data/data_tables.h"
#include "game/core/save/lzss.h"
#include "game/core/save/save_name.h"
#include "game/core/save/save_text_parser.h"
#include "game/core/save/save_text_writer.h"
#include "game/core/save/save_validation.h"
#include "host/file.h"
#include "host/output_file.h"

namespace {

constexpr char kMagic[] = "QRVC";
constexpr std::size_t kPlaceNameBytes = 15;

// ---- Header -------------------------------------------------------------------------------

bool IsGbkLead(std::uint8_t byte) { return byte >= 0x81 && byte <= 0xFE; }

std::string_view PlaceRecordName(const PlaceRecord& place) {
  const char* end = std::find(place.name, place.name + sizeof place.name, '\0');
  return std::string_view(place.name, static_cast<std::size_t>(end - place.name));
}

// The reader takes 15 bytes at most, so a longer name is cut, and never inside a character.
std::string_view HeaderPlaceName(const GameState& state) {
  const PlaceRecord* place = DataTables::Current()->GetPlace(state.TownNo);
  if (place == nullptr) return {};
  const std::string_view name = PlaceRecordName(*place);
  const std::size_t limit = std::min(name.size(), kPlaceNameBytes);
  std::size_t length = 0;
  while (length < limit) {
    const std::size_t step = IsGbkLead(static_cast<std::uint8_t>(name[length])) ? 2 : 1;
    if (length + step > limit) break;
    length += step;
  }
  return name.substr(0, length);
}

std::string HeaderLine(const GameState& state) {
  std::string line = kMagic;
  line += ' ';
  line += std::to_string(state.Party.CharacterStatus[0].Level);
  line += " \"";
  line += HeaderPlaceName(state);
  line += "\"\n\n";
  return line;
}

struct SaveHeader {
  int level = 0;
  char place[16] = {};
};

// Reads the header as a formatted stream would: the magic (up to 4 characters, stopping
// before a blank), the level (white space, then a decimal integer), nothing but blanks and
// control characters up to the quote, up to 15 characters of place name and the character
// after them, then two line ends (LF or CR LF). A place name that begins with a digit is the
// number of a place. Anything else throws 2.
class HeaderReader {
 public:
  explicit HeaderReader(ByteSource& in) : in_(in) {}

  SaveHeader Read() {
    SaveHeader header;
    std::string magic;
    while (magic.size() < 4) {
      const int c = Need();
      if (c == ' ') {
        Unget(c);
        break;
      }
      magic.push_back(static_cast<char>(c));
    }
    header.level = ReadLevel();
    for (int c = Need(); c != '"'; c = Need()) {
      if (c > 0x20) Fail();
    }
    std::size_t length = 0;
    while (length < kPlaceNameBytes) {
      const int c = Need();
      if (c == '"') {
        Unget(c);
        break;
      }
      header.place[length++] = static_cast<char>(c);
    }
    header.place[length] = '\0';
    Need();  // the closing quote
    if (header.place[0] >= '0' && header.place[0] <= '9') ReplacePlaceNumber(header.place);
    for (int i = 0; i < 2; ++i) {
      int c = Need();
      if (c == '\r') c = Need();
      if (c != '\n') Fail();
    }
    if (magic != kMagic) Fail();
    return header;
  }

 private:
  [[noreturn]] static void Fail() { ThrowFileException(2); }

  int Need() {
    const int c = pending_ >= 0 ? std::exchange(pending_, -1) : in_.Get();
    if (c < 0) Fail();
    return c;
  }
  void Unget(int c) { pending_ = c; }

  int ReadLevel() {
    int c = Need();
    while (c == ' ' || (c >= '\t' && c <= '\r')) c = Need();
    const bool negative = c == '-';
    if (c == '+' || c == '-') c = Need();
    if (c < '0' || c > '9') Fail();
    std::int64_t value = 0;
    for (; c >= '0' && c <= '9'; c = Need()) {
      value = value * 10 + (c - '0');
      if (value > std::numeric_limits<int>::max()) Fail();
    }
    Unget(c);
    return static_cast<int>(negative ? -value : value);
  }

  // A number that names no place is refused rather than used as an index.
  static void ReplacePlaceNumber(char (&place)[16]) {
    std::int64_t number = 0;
    for (const char* p = place; *p >= '0' && *p <= '9'; ++p) {
      number = std::min<std::int64_t>(number * 10 + (*p - '0'), std::numeric_limits<int>::max());
    }
    const PlaceRecord* record = DataTables::Current()->GetPlace(static_cast<int>(number));
    if (record == nullptr) Fail();
    const std::string_view name = PlaceRecordName(*record).substr(0, kPlaceNameBytes);
    std::memcpy(place, name.data(), name.size());
    place[name.size()] = '\0';
  }

  ByteSource& in_;
  int pending_ = -1;
};

// ---- Files --------------------------------------------------------------------------------

std::string SlotFile(int slot) {
  std::optional<std::string> name = SaveFileName(slot);
  if (!name) ThrowFileException(0);
  return std::move(*name);
}

FileSource OpenSlot(int slot) {
  host::File file = host::File::Open(SlotFile(slot));
  if (!file.IsValid()) ThrowFileException(0);
  return FileSource(std::move(file));
}

// A temporary file that is removed when it goes out of scope, unless it was renamed.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) host::RemoveFile(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Renames the file to `target`, after which it is no longer removed.
  bool MoveTo(const std::string& target) {
    if (!host::ReplaceFile(path_, target)) return false;
    path_.clear();
    return true;
  }

 private:
  std::string path_;
};

// A new file beside the slot's file, in a save folder made if missing.
host::OutputFile CreateBeside(const std::string& target) {
  if (!SaveFolder.empty()) host::CreateFolders(SaveFolder);
  return host::OutputFile::CreateUnique(target);
}

}  // namespace

void WriteSaveStream(ByteSink& sink, const GameState& state) {
  sink.Write(HeaderLine(state));
  LzssWriter writer;
  writer.Open(sink);
  WriteSaveText(writer, state);
  const bool written = writer.Good();
  // The close writes the pending codes, the end mark and the last byte: its result counts.
  const bool closed = writer.Close();
  if (!written || !closed) ThrowFileException(1);
}

void ReadSaveStream(ByteSource& source, GameState& state) {
  HeaderReader(source).Read();
  LzssReader reader;
  reader.Open(source);
  if (!ParseSaveText(reader, state)) ThrowFileException(2);
  if (reader.Truncated()) {
    LogSaveProblem("save file ends before its end mark");
    ThrowFileException(2);
  }
  if (const char* field = FindInvalidSaveField(state)) {
    LogSaveProblem((std::string("save refused: invalid ") + field).c_str());
    ThrowFileException(2);
  }
}

void WriteSaveFile(int slot, const GameState& state) {
  const std::string target = SlotFile(slot);
  host::OutputFile file = CreateBeside(target);
  if (!file.IsOpen()) ThrowFileException(0);
  TemporaryFile temporary(file.Path());
  FileSink sink(std::move(file));
  WriteSaveStream(sink, state);
  if (!temporary.MoveTo(target)) ThrowFileException(1);
}

void LoadSaveFile(GameState& state, int slot) {
  state.Clear();
  FileSource source = OpenSlot(slot);
  ReadSaveStream(source, state);
}

int ReadSaveHeader(char (&nameOut)[16], int slot) {
  FileSource source = OpenSlot(slot);
  const SaveHeader header = HeaderReader(source).Read();
  std::memcpy(nameOut, header.place, sizeof nameOut);
  return header.level;
}

bool CopySaveFile(int dstSlot, int srcSlot) {
  if (dstSlot == srcSlot) return true;
  const std::optional<std::string> from = SaveFileName(srcSlot);
  const std::optional<std::string> to = SaveFileName(dstSlot);
  if (!from || !to) return false;
  const host::File in = host::File::Open(*from);
  if (!in.IsValid()) return false;
  host::OutputFile out = CreateBeside(*to);
  if (!out.IsOpen()) return false;
  TemporaryFile temporary(out.Path());
  std::vector<std::uint8_t> block(65536);
  for (std::uint64_t offset = 0;;) {
    const host::File::ReadResult read = in.ReadAt(offset, block.data(), block.size());
    if (read.status == host::File::Status::kError || !out.Write(block.data(), read.bytes)) {
      return false;
    }
    offset += read.bytes;
    if (read.status == host::File::Status::kEndOfFile) break;
  }
  return out.Close(true) && temporary.MoveTo(*to);
}
