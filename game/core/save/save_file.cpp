#include "game/core/save/save_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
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
constexpr std::size_t kSavedPlaceNameBytes = 15;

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
  const std::size_t limit = std::min(name.size(), kSavedPlaceNameBytes);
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
// number of a place. Anything else is refused, with where the reading stopped and why; not by
// an exception, which a page of slot rows would take for every slot that holds no save.
class HeaderReader {
 public:
  explicit HeaderReader(ByteSource& in) : in_(in) {}

  // The header, or nothing when it is refused (Failure() says why).
  std::optional<SaveHeader> Read() {
    SaveHeader header;
    std::string magic;
    int c = 0;
    while (magic.size() < 4) {
      if (!Need(c)) return std::nullopt;
      if (c == ' ') {
        Unget(c);
        break;
      }
      magic.push_back(static_cast<char>(c));
    }
    // Checked last by the format; a file of another kind is named as such all the same.
    if (magic != kMagic) return Fail(0, "no QRVC mark");
    if (!ReadLevel(header.level)) return std::nullopt;
    for (;;) {
      if (!Need(c)) return std::nullopt;
      if (c == '"') break;
      if (c > 0x20) return FailAtByte("before the place name's quote", c);
    }
    std::size_t length = 0;
    while (length < kSavedPlaceNameBytes) {
      if (!Need(c)) return std::nullopt;
      if (c == '"') {
        Unget(c);
        break;
      }
      header.place[length++] = static_cast<char>(c);
    }
    header.place[length] = '\0';
    if (!Need(c)) return std::nullopt;  // the closing quote
    if (header.place[0] >= '0' && header.place[0] <= '9' && !ReplacePlaceNumber(header.place)) {
      return std::nullopt;
    }
    for (int i = 0; i < 2; ++i) {
      if (!Need(c)) return std::nullopt;
      if (c == '\r' && !Need(c)) return std::nullopt;
      if (c != '\n') return FailAtByte("where a line feed belongs", c);
    }
    return header;
  }

  const std::string& Failure() const { return failure_; }

 private:
  std::nullopt_t Fail(std::uint64_t offset, std::string_view what) {
    failure_ = "bad save header at byte " + std::to_string(offset) + ": " + std::string(what);
    return std::nullopt;
  }
  // The byte just read was wrong.
  std::nullopt_t FailAtByte(std::string_view where, int c) {
    char what[32];
    std::snprintf(what, sizeof what, "byte 0x%02X ", c);
    return Fail(read_ - 1, what + std::string(where));
  }

  // The next byte; false at the end of the source.
  bool Need(int& out) {
    int c = pending_;
    if (c >= 0) {
      pending_ = -1;
    } else if ((c = in_.Get()) >= 0) {
      ++read_;
    }
    if (c < 0) {
      Fail(read_, read_ == 0 ? "the file is empty" : "the file ends inside the header");
      return false;
    }
    out = c;
    return true;
  }
  void Unget(int c) { pending_ = c; }

  bool ReadLevel(int& level) {
    int c = 0;
    if (!Need(c)) return false;
    while (c == ' ' || (c >= '\t' && c <= '\r')) {
      if (!Need(c)) return false;
    }
    const bool negative = c == '-';
    if ((c == '+' || c == '-') && !Need(c)) return false;
    if (c < '0' || c > '9') {
      FailAtByte("where the level belongs", c);
      return false;
    }
    std::int64_t value = 0;
    while (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (value > std::numeric_limits<int>::max()) {
        Fail(read_ - 1, "a level past the int range");
        return false;
      }
      if (!Need(c)) return false;
    }
    Unget(c);
    level = static_cast<int>(negative ? -value : value);
    return true;
  }

  // A number that names no place is refused rather than used as an index.
  bool ReplacePlaceNumber(char (&place)[16]) {
    std::int64_t number = 0;
    for (const char* p = place; *p >= '0' && *p <= '9'; ++p) {
      number = std::min<std::int64_t>(number * 10 + (*p - '0'), std::numeric_limits<int>::max());
    }
    const PlaceRecord* record = DataTables::Current()->GetPlace(static_cast<int>(number));
    if (record == nullptr) {
      Fail(read_, "place number " + std::to_string(number) + " names no place");
      return false;
    }
    const std::string_view name = PlaceRecordName(*record).substr(0, kSavedPlaceNameBytes);
    std::memcpy(place, name.data(), name.size());
    place[name.size()] = '\0';
    return true;
  }

  ByteSource& in_;
  int pending_ = -1;
  std::uint64_t read_ = 0;  // bytes taken from in_
  std::string failure_;
};

// Counts the bytes taken from a source, so that a failed read can say where it stopped.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(ByteSource& in) : in_(in) {}

  int Get() override {
    const int c = in_.Get();
    if (c >= 0) ++count_;
    return c;
  }
  std::uint64_t Count() const { return count_; }

 private:
  ByteSource& in_;
  std::uint64_t count_ = 0;
};

// Reads a whole file into `state`: nothing when it was read, else one line saying where the
// reading stopped and what was wrong.
std::optional<std::string> ReadSave(ByteSource& in, GameState& state) {
  CountingSource source(in);
  HeaderReader header(source);
  if (!header.Read()) return header.Failure();
  LzssReader reader;
  reader.Open(source);
  const std::optional<SaveTextError> error = ReadSaveText(reader, state);
  // A cut file mostly stops the text in the middle of an entry: the cut is the better reason.
  if (reader.Truncated()) {
    return "save file ends at byte " + std::to_string(source.Count()) + " before its end mark";
  }
  if (error) return DescribeSaveTextError(*error);
  if (const char* field = FindInvalidSaveField(state)) {
    return std::string("save refused: invalid ") + field;
  }
  return std::nullopt;
}

// The header and the coded text; false when the sink failed, its close included.
bool WriteSave(ByteSink& sink, const GameState& state) {
  sink.Write(HeaderLine(state));
  LzssWriter writer;
  writer.Open(sink);
  WriteSaveText(writer, state);
  const bool written = writer.Good();
  // The close writes the pending codes, the end mark and the last byte: its result counts.
  const bool closed = writer.Close();
  return written && closed;
}

// ---- Files --------------------------------------------------------------------------------

// The game goes on after a failed save or load as it always did; this line tells the player
// why, where the game itself stays silent.
void LogFailure(const char* action, const std::string& file, const std::string& reason) {
  LogSaveProblem(("qrvwin: cannot " + std::string(action) + " " + file + ": " + reason).c_str());
}

std::string ErrnoText(int error, const char* otherwise) {
  return error != 0 ? std::strerror(error) : otherwise;
}

std::string SlotFile(int slot) {
  std::optional<std::string> name = SaveFileName(slot);
  if (!name) ThrowFileException(0);
  return std::move(*name);
}

// The slot's file; when it has no name, the failure is logged and 0 thrown.
std::string SlotFileOrLog(int slot, const char* action) {
  std::optional<std::string> name = SaveFileName(slot);
  if (!name) {
    LogFailure(action, "slot " + std::to_string(slot), "LOG_ID holds a '/', so it names no file");
    ThrowFileException(0);
  }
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

  // Renames the file to `target`, after which it is no longer removed; 0 or the errno.
  int MoveTo(const std::string& target) {
    if (!host::ReplaceFile(path_, target)) return errno != 0 ? errno : EIO;
    path_.clear();
    return 0;
  }

 private:
  std::string path_;
};

// A new file beside the slot's file, in a save folder made if missing. What an earlier run
// killed in the middle of a save left there goes first.
host::OutputFile CreateBeside(const std::string& target) {
  if (!SaveFolder.empty()) host::CreateFolders(SaveFolder);
  const std::size_t slash = target.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    host::RemoveStaleTemporaryFiles(target.substr(0, slash));
  }
  return host::OutputFile::CreateUnique(target);
}

}  // namespace

void WriteSaveStream(ByteSink& sink, const GameState& state) {
  if (!WriteSave(sink, state)) ThrowFileException(1);
}

void ReadSaveStream(ByteSource& source, GameState& state) {
  if (const std::optional<std::string> problem = ReadSave(source, state)) {
    LogSaveProblem(problem->c_str());
    ThrowFileException(2);
  }
}

void WriteSaveFile(int slot, const GameState& state) {
  const std::string target = SlotFileOrLog(slot, "save");
  host::OutputFile file = CreateBeside(target);
  if (!file.IsOpen()) {
    LogFailure("save", target, ErrnoText(file.Error(), "cannot create a file"));
    ThrowFileException(0);
  }
  TemporaryFile temporary(file.Path());
  FileSink sink(std::move(file));
  if (!WriteSave(sink, state)) {
    LogFailure("save", target, ErrnoText(sink.Error(), "writing failed"));
    ThrowFileException(1);
  }
  if (const int error = temporary.MoveTo(target)) {
    LogFailure("save", target, ErrnoText(error, "renaming failed"));
    ThrowFileException(1);
  }
}

void LoadSaveFile(GameState& state, int slot) {
  state.Clear();
  const std::string name = SlotFileOrLog(slot, "load");
  host::File file = host::File::Open(name);
  if (!file.IsValid()) {
    // A slot never saved is no fault: Continue passes over it without a word.
    if (file.Error() != ENOENT) LogFailure("load", name, ErrnoText(file.Error(), "cannot open"));
    ThrowFileException(0);
  }
  FileSource source(std::move(file));
  if (const std::optional<std::string> problem = ReadSave(source, state)) {
    // A read error looks like the end of the data to the reader; its errno says more.
    LogFailure("load", name, source.Error() != 0 ? std::strerror(source.Error()) : *problem);
    ThrowFileException(2);
  }
}

int ReadSaveHeader(char (&nameOut)[16], int slot) {
  FileSource source = OpenSlot(slot);
  const std::optional<SaveHeader> header = HeaderReader(source).Read();
  if (!header) ThrowFileException(2);
  std::memcpy(nameOut, header->place, sizeof nameOut);
  return header->level;
}

bool CopySaveFile(int dstSlot, int srcSlot) {
  if (dstSlot == srcSlot) return true;
  const std::optional<std::string> from = SaveFileName(srcSlot);
  const std::optional<std::string> to = SaveFileName(dstSlot);
  const auto fail = [&](const std::string& reason) {
    LogFailure("save", to.value_or("slot " + std::to_string(dstSlot)), reason);
    return false;
  };
  if (!from || !to) return fail("LOG_ID holds a '/', so it names no file");
  const host::File in = host::File::Open(*from);
  if (!in.IsValid()) return fail("cannot read " + *from + ": " + ErrnoText(in.Error(), "?"));
  host::OutputFile out = CreateBeside(*to);
  if (!out.IsOpen()) return fail(ErrnoText(out.Error(), "cannot create a file"));
  TemporaryFile temporary(out.Path());
  std::vector<std::uint8_t> block(65536);
  for (std::uint64_t offset = 0;;) {
    const host::File::ReadResult read = in.ReadAt(offset, block.data(), block.size());
    if (read.status == host::File::Status::kError) {
      return fail("cannot read " + *from + ": " + ErrnoText(read.error, "?"));
    }
    if (!out.Write(block.data(), read.bytes)) return fail(ErrnoText(out.Error(), "writing failed"));
    offset += read.bytes;
    if (read.status == host::File::Status::kEndOfFile) break;
  }
  if (!out.Close(true)) return fail(ErrnoText(out.Error(), "writing failed"));
  if (const int error = temporary.MoveTo(*to)) return fail(ErrnoText(error, "renaming failed"));
  return true;
}
