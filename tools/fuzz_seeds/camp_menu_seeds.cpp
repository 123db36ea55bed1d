// Seeds of the camp_menu fuzz target: the state's cursor block (128 i32 words, then six
// collapse bytes), the camp row mask (i32), the party (Who, Position, four 40-byte status
// records), the key script (u16 frames, 3 bytes a frame), the inventory counts (u16 n, n bytes)
// and the joined tables.
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/data/character_status.h"
#include "tools/data_tables/table_writers.h"
#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

constexpr int kCursorWords = 128;
// Word indices of the cursor block.
constexpr int kRootSelect = 0;
constexpr int kItemTop = 72;
constexpr int kItemFocus = 73;
constexpr int kPartNo = 126;
constexpr int kTownNo = 127;

struct CampInput {
  std::vector<std::int32_t> cursors = std::vector<std::int32_t>(kCursorWords, 0);
  std::string collapse = std::string(6, '\0');
  std::int32_t rowMask = -1;
  std::uint8_t who[4] = {0, 2, 1, 0x80};
  std::uint8_t position[4] = {1, 3, 5, 7};
  CharacterStatus status[4] = {};
  std::string keys;
  std::string counts;
  qrvtools::TableSet tables = qrvtools::SampleCampTables();

  std::string Bytes() const {
    std::string out;
    for (std::int32_t word : cursors) out += I32(word);
    out += collapse;
    out += I32(rowMask);
    out.append(reinterpret_cast<const char*>(who), 4);
    out.append(reinterpret_cast<const char*>(position), 4);
    for (const CharacterStatus& s : status) {
      std::uint8_t bytes[kCharacterStatusSize];
      WriteCharacterStatus(bytes, s);
      out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    out += U16(static_cast<std::uint32_t>(keys.size() / 3)) + keys;
    out += U16(static_cast<std::uint32_t>(counts.size())) + counts;
    return out + qrvtools::JoinTables(tables);
  }
};

CampInput Sample() {
  CampInput input;
  for (int slot = 0; slot < 3; ++slot) {
    CharacterStatus& s = input.status[slot];
    s = qrvtools::EmptyStatus();
    s.Level = 5;
    s.MaxHP = 60;
    s.HP = 20;
    s.MaxMP = 30;
    s.MP = 30;
    s.MagicUseFlag = 0xF;
  }
  input.counts = std::string{3, 1, 1, 1, 1};
  return input;
}

// Sixty herbs of their own keys, the item page's longest list.
qrvtools::TableSet SixtyItems() {
  qrvtools::TableSet tables = qrvtools::SampleCampTables();
  std::vector<qrvtools::ItemSpec> items;
  for (int i = 0; i < 60; ++i) {
    items.push_back({.key = static_cast<std::uint16_t>(1 + i),
                     .effect = 1,
                     .category = static_cast<std::uint16_t>(i % 8),
                     .name = "Item" + std::to_string(i),
                     .description = "Thing " + std::to_string(i)});
  }
  tables.items = qrvtools::WriteItemTable(items);
  return tables;
}

void WriteCampMenuSeeds(const std::filesystem::path& folder) {
  using qrvtools::WriteSeed;
  CampInput tour = Sample();
  // Every page in turn: into it, a move and a decide there, back out.
  for (int row = 0; row < 6; ++row) {
    tour.keys += Keys({5, 2, 5, 10});
    if (row < 5) tour.keys += Keys({2});
  }
  WriteSeed(folder, "page-tour", tour.Bytes());

  CampInput magic = Sample();
  magic.keys = Keys({5, 2, 5, 5, 2, 5, 10, 10, 4, 5, 10});
  WriteSeed(folder, "magic-cast", magic.Bytes());

  CampInput items = Sample();
  items.tables = SixtyItems();
  items.counts = std::string(60, '\x02');
  items.cursors[kRootSelect] = 1;
  items.cursors[kItemTop] = 55;
  items.cursors[kItemFocus] = 59;
  items.keys = Keys({5, 2, 2, 2, 1, 5, 5, 10, 10, 10});
  WriteSeed(folder, "sixty-items", items.Bytes());

  CampInput equip = Sample();
  equip.cursors[kRootSelect] = 2;
  equip.counts = std::string{0, 0, 2, 2, 1};
  equip.keys = Keys({5, 5, 2, 5, 5, 10, 4, 5, 10, 10, 10});
  WriteSeed(folder, "equip", equip.Bytes());

  CampInput tactics = Sample();
  tactics.cursors[kRootSelect] = 3;
  tactics.keys = Keys({5, 5, 4, 5, 2, 5, 10, 10, 10});
  WriteSeed(folder, "tactics", tactics.Bytes());

  // Cursors far outside every list, a place and a chapter the tables lack.
  CampInput far = Sample();
  for (std::size_t i = 0; i < far.cursors.size(); ++i) {
    far.cursors[i] = i % 2 == 0 ? -1 : 0x7FFFFFFF;
  }
  far.cursors[kPartNo] = 99;
  far.cursors[kTownNo] = -5;
  far.collapse = std::string(6, '\x01');
  far.keys = Keys({5, 1, 5, 10, 2, 5, 10});
  WriteSeed(folder, "cursors-out-of-range", far.Bytes());

  CampInput empty = Sample();
  for (std::uint8_t& who : empty.who) who = 0x80;
  empty.counts.clear();
  empty.keys = Keys({5, 2, 5, 2, 5, 2, 5, 10, 10});
  WriteSeed(folder, "no-members-no-items", empty.Bytes());

  // Rows a scene locked: the items, the equipment and the options; then every row.
  CampInput locked = Sample();
  locked.rowMask = 0b011001;
  locked.cursors[kRootSelect] = 2;
  locked.keys = Keys({2, 2, 1, 1, 4, 3, 5, 2, 5, 10, 10});
  WriteSeed(folder, "rows-locked", locked.Bytes());
  locked.rowMask = 0;
  WriteSeed(folder, "every-row-locked", locked.Bytes());

  // Pointer moves and clicks over the rows and the pages.
  CampInput pointer = Sample();
  for (int row = 0; row < 6; ++row) {
    const auto y = static_cast<std::uint8_t>((16 + 112 + 32 * row + 16 + 30) / 2);
    pointer.keys += Key(0, true, 60, y) + Key(6, true, 60, y) + Key(0, true, 120, 120) +
                    Key(6, true, 120, 120) + Key(0, true, 120, 130) + Key(6, true, 120, 130);
  }
  pointer.keys += Key(11, true, 120, 120);
  WriteSeed(folder, "pointer-rows", pointer.Bytes());
}

}  // namespace

QRV_SEED_WRITER("camp_menu", WriteCampMenuSeeds);
