// Every reference of the playable sample resolves. The sample game is written as the build
// writes it and read back through the game's archive reader and tables: each file id a scene
// (sample/scenes/*.qs and sample/scripts/*.qs, assembled), a table or a battle set names must be
// an entry of the archives with bytes in it (a read of a missing entry never succeeds), and each
// item, magic, skill, character and battle it names must be a record of its table. The
// references are found by walking the data, so new scenes, records and battles are checked
// as they are added.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/base/file_id.h"
#include "game/core/data/archive.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/character_stats.h"
#include "tests/support/temp_folder.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/data_tables/table_writers.h"
#include "tools/sample_data/sample_data.h"
#include "tools/script_asm/script_asm.h"
#include "tools/script_asm/script_ops.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using qrvtools::OperandKind;

// The mark for "names nothing" in 16-bit data. Values are compared with it as 64-bit numbers,
// where it is 65535 and not -1, so a sign-extended operand needs its own test for being negative.
constexpr std::uint16_t kSrefNone = 0xFFFF;

// What a number names.
enum class SrefKind { kFile, kItem, kMagic, kSkill, kCharacter, kBattle };

const char* SrefKindName(SrefKind kind) {
  switch (kind) {
    case SrefKind::kFile:
      return "file";
    case SrefKind::kItem:
      return "item";
    case SrefKind::kMagic:
      return "magic";
    case SrefKind::kSkill:
      return "skill";
    case SrefKind::kCharacter:
      return "character";
    case SrefKind::kBattle:
      return "battle";
  }
  // The switch has no default, so a compiler can warn when a kind is added without a name; only a
  // value outside the enumerators gets here.
  return "?";
}

struct SrefReference {
  SrefKind kind;
  // Wide enough for a full 32-bit file id as well as a negative number, so the range checks see
  // the value before any narrowing.
  std::int64_t number;
  // Source line or table record, printed when the reference fails to resolve.
  std::string where;
};

// The operands of script commands that name something: the command, the operand's place in
// its operand list, and what it names.
struct SrefOperand {
  // Has to equal the op's name in the assembler's list; a row that matches no op collects nothing
  // and raises no failure.
  const char* command;
  // Counted from 0. Decoding stops at the first text or expression operand, so an operand behind
  // one of those can't be named here.
  std::size_t operand;
  SrefKind kind;
};
// One row per operand, so a command that names several files has several rows. OpenShop has no row
// because its item list varies in length and is walked separately.
constexpr SrefOperand kSrefOperands[] = {
    {"ChangeMap", 0, SrefKind::kFile},
    {"StartEnding", 0, SrefKind::kFile},
    {"PlaySoundOn", 0, SrefKind::kFile},
    {"LoadSound", 0, SrefKind::kFile},
    {"LoadChipsAt", 1, SrefKind::kFile},
    {"LoadPatternsAt", 1, SrefKind::kFile},
    {"CreateLinkedMap", 0, SrefKind::kFile},
    {"CreateLinkedMap", 1, SrefKind::kFile},
    {"CreateLinkedMap", 2, SrefKind::kFile},
    {"AddItem", 0, SrefKind::kItem},
    {"RemoveItem", 0, SrefKind::kItem},
    {"CountItem", 0, SrefKind::kItem},
    {"EquipItem", 1, SrefKind::kItem},
    {"AddPartyMember", 0, SrefKind::kCharacter},
    {"RemovePartyMember", 0, SrefKind::kCharacter},
    {"StartBattle", 0, SrefKind::kBattle},
    {"PlaceFormation", 0, SrefKind::kBattle},
};

// A file that can't be opened gives an empty string, not an error.
std::string SrefRead(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Element n is source line n + 1, which the walk relies on for its line numbers. A final newline
// adds no empty element.
std::vector<std::string> SrefLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line without its comment and labels: the command or directive first.
std::string SrefStatement(std::string line) {
  // A semicolon inside quotes is text, not a comment: `.string "a;b" ; note` is cut at the second
  // semicolon. A quote after a backslash does not open or close the text.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"' && (i == 0 || line[i - 1] != '\\')) quoted = !quoted;
    if (line[i] == ';' && !quoted) {
      line.resize(i);
      break;
    }
  }
  // Takes off one leading label per turn, so `one: two: AddItem 5` becomes `AddItem 5`. A line
  // with nothing left returns an empty string.
  for (;;) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    line.erase(0, start);
    std::size_t end = 0;
    while (end < line.size() &&
           (std::isalnum(static_cast<unsigned char>(line[end])) != 0 || line[end] == '_')) {
      ++end;
    }
    // A word is a label only if the colon follows it directly. A directive starts with a dot,
    // which is no word character, so end is 0 and the line is returned whole.
    if (end == 0 || end >= line.size() || line[end] != ':') return line;
    line.erase(0, end + 1);
  }
}

std::string SrefFirstWord(const std::string& statement) {
  // Without a blank the search gives npos and substr returns the whole statement, as for a command
  // with no operands.
  return statement.substr(0, statement.find_first_of(" \t"));
}

// Blanks around the parts are kept, and an empty string gives no parts at all, which callers test
// before indexing.
std::vector<std::string> SrefSplit(const std::string& operands) {
  std::vector<std::string> parts;
  std::istringstream in(operands);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  return parts;
}

// Size in bytes of an operand in the assembled code. The 0 for text and expressions tells the walk
// to stop decoding, since what follows them has no known offset.
std::size_t SrefOperandSize(OperandKind kind) {
  switch (kind) {
    case OperandKind::kU8:
    case OperandKind::kS8:
      return 1;
    case OperandKind::kI32:
      return 4;
    case OperandKind::kText:
    case OperandKind::kExpr:
      return 0;  // of no fixed size
    default:
      return 2;
  }
}

// Low byte first: 0x34 0x12 reads as 0x1234. The caller makes sure that at + 1 is inside the
// bytes.
std::uint16_t SrefWord(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The scene directives the scene writer lays out itself; the rest is assembled as code.
bool SrefIsSceneDirective(const std::string& word) {
  // .chips and .patterns are left out on purpose: they go through the assembler and are read back
  // from its bytes.
  return word == ".scene" || word == ".entry" || word == ".actor" || word == ".trigger" ||
         word == ".zone" || word == ".string";
}

// The references of one scene or script source, from its assembled bytes: the header's map,
// chip and composite files, the battle zones' battles, the chip and pattern lists, and the
// operands of the commands above.
void SrefWalkSource(const fs::path& path, std::vector<SrefReference>& out) {
  const std::string name = path.parent_path().filename().string() + "/" + path.filename().string();
  const std::vector<std::string> lines = SrefLines(SrefRead(path));
  std::string code;
  for (const std::string& line : lines) {
    // A scene directive is blanked but keeps its newline, so the assembler's line numbers stay
    // those of the source file.
    code += SrefIsSceneDirective(SrefFirstWord(SrefStatement(line))) ? "" : line;
    code += '\n';
  }
  const qrvtools::AssembleResult unit = qrvtools::Assemble(code, name);
  // A fatal assertion leaves only this function, which must return void for it; the caller goes on
  // with the references gathered so far.
  ASSERT_TRUE(unit.ok) << unit.ErrorText();
  const Bytes& bytes = unit.bytes;
  // The first byte of each line.
  std::vector<std::size_t> firstByte(lines.size() + 2, bytes.size());
  for (std::size_t i = bytes.size(); i-- > 0;) {
    firstByte[static_cast<std::size_t>(unit.byteLines[i])] = i;
  }
  const auto& ops = qrvtools::ScriptOps();
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const int lineNo = static_cast<int>(n) + 1;
    const std::string where = name + ":" + std::to_string(lineNo);
    const std::string statement = SrefStatement(lines[n]);
    const std::string word = SrefFirstWord(statement);
    // Evaluates operand text with the symbols of the assembled unit, so named constants work. A
    // failure is recorded with its line and the walk continues.
    const auto value = [&](const std::string& text) {
      std::int64_t v = 0;
      std::string message;
      EXPECT_TRUE(qrvtools::EvaluateConstant(text, unit.symbols, v, message))
          << where << ": " << message;
      return v;
    };
    // These two were blanked before assembly and have no bytes, so their operands are evaluated
    // from the text.
    if (word == ".scene" || word == ".zone") {
      const std::vector<std::string> parts = SrefSplit(statement.substr(word.size()));
      // The first operand is not a file; the next three are, and each may be 0xFFFF for none.
      if (word == ".scene" && parts.size() >= 4) {
        for (std::size_t k = 1; k <= 3; ++k) {
          const std::int64_t file = value(parts[k]);
          if (file != kSrefNone) out.push_back({SrefKind::kFile, file, where});
        }
      }
      // There is no "none" value here: the first operand of a zone must be a battle of the table.
      if (word == ".zone" && !parts.empty()) {
        out.push_back({SrefKind::kBattle, value(parts[0]), where});
      }
      continue;
    }
    std::size_t at = firstByte[static_cast<std::size_t>(lineNo)];
    // Blank lines, comments and bare labels emit no bytes.
    if (at >= bytes.size()) continue;
    if (word == ".chips" || word == ".patterns") {
      // Group and file words up to the end mark; a negative chip file loads nothing.
      for (; at + 4 <= bytes.size() &&
             !(SrefWord(bytes, at) == kSrefNone && SrefWord(bytes, at + 2) == kSrefNone);
           at += 4) {
        const std::uint16_t file = SrefWord(bytes, at + 2);
        // Only the chip list has this exemption; a pattern file with the high bit set is collected
        // and has to resolve.
        if (word == ".chips" && (file & 0x8000) != 0) continue;
        out.push_back({SrefKind::kFile, file, where});
      }
      continue;
    }
    const int op = qrvtools::FindScriptOp(word);
    // Other directives are not commands and name nothing that is checked here.
    if (op < 0) continue;
    // Confirms that the line's first byte really is this command's code before the bytes after it
    // are read as operands.
    EXPECT_EQ(bytes[at], op) << where;
    const qrvtools::ScriptOpInfo& info = ops[static_cast<std::size_t>(op)];
    ++at;
    if (info.layout == qrvtools::OpLayout::kOpenShop) {
      // The shop's goods are item words ended by 0xFFFF, with no count in front.
      for (; at + 2 <= bytes.size() && SrefWord(bytes, at) != kSrefNone; at += 2) {
        out.push_back({SrefKind::kItem, SrefWord(bytes, at), where});
      }
      continue;
    }
    if (info.layout != qrvtools::OpLayout::kPlain) continue;
    std::vector<std::int64_t> operands;
    for (OperandKind kind : info.operands) {
      const std::size_t size = SrefOperandSize(kind);
      // Operands decoded before the stop stay usable, so a command with text behind its first
      // operand can still be checked.
      if (size == 0 || at + size > bytes.size()) break;
      std::int64_t v = size == 1 ? bytes[at] : SrefWord(bytes, at);
      // Only signed words are sign-extended: 0xFFFE becomes 65534 - 65536 = -2.
      if (kind == OperandKind::kS16 && v >= 0x8000) v -= 0x10000;
      operands.push_back(v);
      at += size;
    }
    for (const SrefOperand& named : kSrefOperands) {
      if (info.name != named.command || named.operand >= operands.size()) continue;
      // An unsigned 0xFFFF is skipped for files only; as an item, character or battle it is
      // collected and must resolve.
      const std::int64_t v = operands[named.operand];
      // Negative and 0xFFFF: none.
      if (v < 0 || (named.kind == SrefKind::kFile && v == kSrefNone)) continue;
      out.push_back({named.kind, v, where});
    }
  }
}

// Writes the sample game once for the suite and points the game's reader at it; each test then
// gets its own tables, attached from freshly read bytes. The helpers collect references from that
// data and Resolves decides whether each one is there.
class SampleReferences : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new qrvtest::TempFolder;
    qrvtools::WriteSampleGame(folder_->Path(), QRV_SAMPLE_SOURCE);
    previous_ = new std::string(DataFolder);
    // Set before the archive tables are loaded, so that they come from the written sample. The old
    // value is kept for the tear-down.
    DataFolder = folder_->Path();
    ArenaInit();
    // Kept in a flag and asserted in SetUp, so a failed load fails each test.
    loaded_ = LoadArchiveTables();
  }
  static void TearDownTestSuite() {
    // Restored before the folder object is deleted, so DataFolder no longer names it and later
    // suites in the process see their own data.
    DataFolder = *previous_;
    delete previous_;
    delete folder_;
  }

  void SetUp() override {
    ASSERT_TRUE(loaded_);
    ArenaInit();
    ASSERT_TRUE(LoadArchiveTables());
    // Each row ties a table file to the member that holds its bytes and the method that attaches
    // them. The buffers are members, not locals, so the attached bytes outlive this function.
    struct {
      FileId file;
      Bytes& bytes;
      void (DataTables::*attach)(const std::uint8_t*, std::size_t);
    } tables[] = {{kPlaceTableFile, places_, &DataTables::AttachPlaces},
                  {kCharacterTableFile, characters_, &DataTables::AttachCharacters},
                  {kSkillTableFile, skills_, &DataTables::AttachSkills},
                  {kItemTableFile, items_, &DataTables::AttachItems},
                  {kMagicTableFile, magic_, &DataTables::AttachMagic},
                  {kBattleTableFile, battles_, &DataTables::AttachBattles}};
    for (auto& table : tables) {
      // Checked before the read, because reading a missing entry never succeeds.
      ASSERT_TRUE(Exists(table.file)) << std::hex << table.file;
      table.bytes = Read(table.file);
      (tables_.*table.attach)(table.bytes.data(), table.bytes.size());
    }
  }

  // An entry of the archives with bytes in it.
  static bool Exists(std::int64_t id) {
    // Tested before the cast, which could otherwise narrow an out-of-range number into the id of a
    // real entry.
    if (id < 0 || id > 0xFFFFFFFF) return false;
    const auto file = static_cast<FileId>(id);
    const std::optional<std::uint32_t> count = ArchiveEntryCount(ArchiveOf(file));
    // The order matters: the archive must exist before its count is used, and the index must be
    // within the count before the size is asked for.
    return count.has_value() && IndexOf(file) < *count && ArchiveFileSize(file) > 0;
  }

  static Bytes Read(FileId id) {
    // Room for data that unpacks to 16 times its stored size, and at least 64 KiB: 1 KiB stored
    // gets 64 KiB, 10 KiB gets 160 KiB. The buffer is then cut to the size the read reports.
    Bytes bytes(std::max<std::size_t>(1 << 16, ArchiveFileSize(id) * 16));
    std::uint32_t size = 0;
    ReadPackedFile(bytes.data(), bytes.size(), id, &size);
    bytes.resize(size);
    return bytes;
  }

  // Items are looked up by key, because their numbers are not positions in the table; magic,
  // skills, characters and battles are plain indexes from 0 to count - 1.
  bool Resolves(const SrefReference& ref) const {
    switch (ref.kind) {
      case SrefKind::kFile:
        return Exists(ref.number);
      case SrefKind::kItem:
        return tables_.FindItemIndex(static_cast<int>(ref.number)) >= 0;
      case SrefKind::kMagic:
        return ref.number >= 0 && ref.number < tables_.MagicCount();
      case SrefKind::kSkill:
        return ref.number >= 0 && ref.number < tables_.SkillCount();
      case SrefKind::kCharacter:
        return ref.number >= 0 && ref.number < kCharacterCount;
      case SrefKind::kBattle:
        return ref.number >= 0 && ref.number < tables_.BattleCount();
    }
    return false;
  }

  void ExpectResolved(const std::vector<SrefReference>& refs) const {
    for (const SrefReference& ref : refs) {
      // Not fatal, so one run lists every missing reference.
      EXPECT_TRUE(Resolves(ref)) << ref.where << ": " << SrefKindName(ref.kind) << " 0x" << std::hex
                                 << ref.number << " (" << std::dec << ref.number
                                 << ") is not in the sample";
    }
  }

  // The references of the tables, and of the battle sets of `battles`.
  std::vector<SrefReference> TableReferences(const std::set<int>& battles) const {
    std::vector<SrefReference> refs;
    for (int c = 0; c < kCharacterCount; ++c) {
      const CharacterRecord* record = tables_.GetCharacter(c);
      if (record == nullptr) continue;
      const std::string where = "character " + std::to_string(c);
      // A byte copy of the record, so the two magic lists can be read by offset.
      const Bytes raw(reinterpret_cast<const std::uint8_t*>(record),
                      reinterpret_cast<const std::uint8_t*>(record) + sizeof(CharacterRecord));
      for (std::int16_t key : record->status.Equipment) {
        // A negative key is an empty slot; the slots after it are still looked at.
        if (key >= 0) refs.push_back({SrefKind::kItem, key, where + " equipment"});
      }
      for (std::size_t m = 0; m < CharacterStats::kMagicEntries; ++m) {
        // An entry never learned (level 0xFFFF) names nothing.
        if (SrefWord(raw, 124 + 6 * m) == kSrefNone) continue;
        // Entries are 6 bytes, with the magic at 120 and the level at 124 of the first; entry 2
        // has them at 132 and 136.
        refs.push_back({SrefKind::kMagic, SrefWord(raw, 120 + 6 * m), where + " magic list"});
      }
      for (std::size_t m = 0; m < CharacterStats::kSpellEntries; ++m) {
        // These entries are 10 bytes each and start with the magic number.
        const std::size_t at = CharacterStats::kSpellOffset + 10 * m;
        // Zero bytes: a record without a spell list.
        if (std::all_of(raw.begin() + at, raw.begin() + at + 10, [](int b) { return b == 0; })) {
          continue;
        }
        const std::uint16_t magic = SrefWord(raw, at);
        if (magic != kSrefNone) refs.push_back({SrefKind::kMagic, magic, where + " spell list"});
      }
      for (std::int8_t skill : record->skills) {
        // The first negative skill ends the list, unlike the equipment, where a gap is skipped.
        if (skill < 0) break;
        refs.push_back({SrefKind::kSkill, skill, where + " skills"});
      }
    }
    for (int i = 0; i < tables_.ItemCount(); ++i) {
      const ItemRecord* item = tables_.GetItemRecordAt(i);
      // Only 0xFFFF means no effect; an effect of 0 is a reference to magic 0.
      if (item != nullptr && item->effect != kSrefNone) {
        refs.push_back({SrefKind::kMagic, item->effect, "item " + std::to_string(item->key)});
      }
    }
    for (int m = 0; m < tables_.MagicCount(); ++m) {
      MagicCopy magic;
      tables_.GetMagic(magic, m);
      const std::uint16_t chips = magic.words[static_cast<int>(qrvtools::MagicWord::kSheetChip)];
      const std::uint16_t patterns =
          magic.words[static_cast<int>(qrvtools::MagicWord::kSheetPatterns)];
      // The battle loads the effect sheet when both are given.
      if (chips != kSrefNone && patterns != kSrefNone) {
        refs.push_back({SrefKind::kFile, chips, "magic " + std::to_string(m) + " sheet"});
        refs.push_back({SrefKind::kFile, patterns, "magic " + std::to_string(m) + " sheet"});
      }
    }
    for (int b : battles) {
      // The record is used without a null test, so `battles` may hold only numbers that are in the
      // table.
      const BattleRecord* battle = tables_.GetBattleRecord(b);
      const std::string where = "battle " + std::to_string(b);
      // A set, so an enemy kind placed several times is checked once.
      std::set<int> placed;
      for (int p = 0; p < qrvtools::kBattlePlacements; ++p) {
        // A placement is five words and its last is the enemy kind; placement 2 has it 14 words
        // after the first placement's start.
        const std::uint16_t kind = battle->words[qrvtools::kBattlePlacementWord + 5 * p + 4];
        if (kind != qrvtools::kNoEnemyKind) placed.insert(kind);
      }
      for (int kind : placed) {
        // Kinds 0 to 3 have a file word. Any other kind becomes file 0xFFFF and is still
        // collected, so it is put to the check and not dropped.
        const std::uint16_t file =
            kind < 4 ? battle->words[qrvtools::kBattleKindFileWord + kind] : kSrefNone;
        refs.push_back({SrefKind::kFile, file, where + " enemy kind " + std::to_string(kind)});
        // The record is opened only if it is there; a missing one is already in the list and gets
        // reported from it.
        if (Exists(file)) EnemyKindReferences(file, refs);
      }
    }
    return refs;
  }

  // An enemy kind record: its sheets, its actions and its magic list.
  static void EnemyKindReferences(FileId file, std::vector<SrefReference>& refs) {
    std::ostringstream name;
    name << "enemy kind 0x" << std::hex << file;
    const Bytes record = Read(file);
    // A short record is reported and left, since the word offsets below would run past its end.
    if (record.size() < qrvtools::kEnemyKindRecordSize) {
      ADD_FAILURE() << name.str() << ": " << record.size() << " bytes";
      return;
    }
    // Word n starts at byte 2 * n.
    const auto word = [&](int n) { return SrefWord(record, static_cast<std::size_t>(2 * n)); };
    for (int w : {qrvtools::kStatsChipFileWord, qrvtools::kStatsPatternFileWord}) {
      if (word(w) != kSrefNone) refs.push_back({SrefKind::kFile, word(w), name.str() + " sheet"});
    }
    for (int a = 0; a < qrvtools::kStatsActionEntries; ++a) {
      const int at = qrvtools::kStatsActionWord + 3 * a;
      // Unused entries are zero.
      if (word(at) == 0 && word(at + 1) == 0) continue;
      refs.push_back({SrefKind::kMagic, word(at), name.str() + " action"});
    }
    for (int m = 0; m < qrvtools::kStatsMagicListEntries; ++m) {
      const std::uint16_t magic = word(qrvtools::kStatsMagicListWord + 5 * m);
      // This list marks a free entry with 0xFFFF, not with zeros as the actions do.
      if (magic != kSrefNone) refs.push_back({SrefKind::kMagic, magic, name.str() + " magic"});
    }
  }

  static std::vector<fs::path> Sources() {
    std::vector<fs::path> found;
    for (const char* folder : {"scenes", "scripts"}) {
      for (const auto& entry : fs::directory_iterator(fs::path(QRV_SAMPLE_SOURCE) / folder)) {
        if (entry.path().extension() == ".qs") found.push_back(entry.path());
      }
    }
    // The order of a directory walk is unspecified; sorting keeps the order of the reports the
    // same everywhere.
    std::sort(found.begin(), found.end());
    return found;
  }

  // Static because the suite's set-up and tear-down are; both pointers are owned from one to the
  // other.
  static qrvtest::TempFolder* folder_;
  static std::string* previous_;
  static bool loaded_;
  DataTables tables_;
  Bytes places_, characters_, skills_, items_, magic_, battles_;
};

qrvtest::TempFolder* SampleReferences::folder_ = nullptr;
std::string* SampleReferences::previous_ = nullptr;
bool SampleReferences::loaded_ = false;

TEST_F(SampleReferences, EveryFileItemCharacterAndBattleTheScenesNameIsInTheSample) {
  const std::vector<fs::path> sources = Sources();
  // Guards against a wrong folder, where the test would pass with nothing to check.
  ASSERT_GE(sources.size(), 3u);
  std::vector<SrefReference> refs;
  for (const fs::path& source : sources) SrefWalkSource(source, refs);
  // The town's and the cave's maps, chips and sounds at least.
  EXPECT_GE(refs.size(), 10u);
  ExpectResolved(refs);
}

// The battles checked are those the scenes start or place and the town's of the table; the
// table's first records are plain ones of the battle tests, which no scene starts.
TEST_F(SampleReferences, EveryMagicItemSkillAndFileTheTablesAndBattleSetsNameIsInTheSample) {
  std::vector<SrefReference> sceneRefs;
  for (const fs::path& source : Sources()) SrefWalkSource(source, sceneRefs);
  std::set<int> battles(std::begin(qrvtools::kSampleTownBattles),
                        std::end(qrvtools::kSampleTownBattles));
  for (const SrefReference& ref : sceneRefs) {
    // An unresolved battle is left out, since TableReferences needs a record for every number; the
    // test of the scenes reports it.
    if (ref.kind == SrefKind::kBattle && Resolves(ref))
      battles.insert(static_cast<int>(ref.number));
  }
  const std::vector<SrefReference> refs = TableReferences(battles);
  // Counts repeats too. The minimums below keep the test from passing when a walk finds nothing.
  const auto count = [&](SrefKind kind) {
    return std::count_if(refs.begin(), refs.end(),
                         [kind](const SrefReference& r) { return r.kind == kind; });
  };
  // The walk finds the sample's references of every kind.
  EXPECT_GT(count(SrefKind::kMagic), 10);
  EXPECT_GT(count(SrefKind::kSkill), 0);
  EXPECT_GT(count(SrefKind::kFile), 4);
  ExpectResolved(refs);
}

// The check itself finds what is missing: a reference the sample lacks of each kind.
TEST_F(SampleReferences, AReferenceOutsideTheSampleIsReported) {
  // A count used as an index is the first number past the end, so these rows catch a bound that is
  // off by one.
  const SrefReference missing[] = {
      {SrefKind::kFile, MakeFileId(4, 0xFFE), "a scene past the archive's end"},
      {SrefKind::kFile, MakeFileId(0, 0), "an empty entry"},
      {SrefKind::kFile, MakeFileId(9, 1), "an archive that does not exist"},
      {SrefKind::kItem, 0xFFFE, "an item key"},
      {SrefKind::kMagic, tables_.MagicCount(), "the magic after the last"},
      {SrefKind::kSkill, tables_.SkillCount(), "the skill after the last"},
      {SrefKind::kCharacter, kCharacterCount, "character 14"},
      {SrefKind::kBattle, tables_.BattleCount(), "the battle after the last"},
  };
  // Without this, a Resolves that accepted everything would let the other two tests pass.
  for (const SrefReference& ref : missing) EXPECT_FALSE(Resolves(ref)) << ref.where;
}

}  // namespace
