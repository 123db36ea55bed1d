// Seeds of the battle_results fuzz target (its input: fuzz/battle_results_fuzz.cpp): a plain
// victory, drop tables that try every rule, names that run to the end of their field, members
// at the experience and level caps, fallen and absent units, the currency near its cap and
// spoils items already held ten times.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/battle_writers/battle_fuzz_input.h"
#include "tools/battle_writers/battle_records.h"
#include "tools/battle_writers/results_writers.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

using qrvtools::DropEntry;

// The low byte goes out first, so 0x1234 becomes 34 12; the cast in the first push drops the high
// half. Every multi-byte value built in this file passes through here.
void PutResultsWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The control part: the currency, the flags of slots 0..13 and the spoils items held.
std::vector<std::uint8_t> ResultsControl(std::uint32_t currency, std::vector<std::uint8_t> flags,
                                         std::vector<std::uint8_t> held) {
  std::vector<std::uint8_t> out;
  PutResultsWord(out, static_cast<std::uint16_t>(currency));
  PutResultsWord(out, static_cast<std::uint16_t>(currency >> 16));
  // Callers may pass short or empty lists: the missing entries become 0, and entries beyond the
  // size are dropped, so the counts always start at byte 18.
  flags.resize(14, 0);
  held.resize(4, 0);
  out.insert(out.end(), flags.begin(), flags.end());
  out.insert(out.end(), held.begin(), held.end());
  return out;
}

// Four statuses: level and experience each, HP at 10 of 40.
std::vector<std::uint8_t> ResultsStatuses(const std::vector<std::pair<int, int>>& members) {
  std::vector<std::uint8_t> out;
  for (const auto& [level, experience] : members) {
    // Only fourteen of the twenty words are listed; the language zeroes the other six, which keeps
    // each status at 40 bytes.
    const std::uint16_t words[20] = {static_cast<std::uint16_t>(level),
                                     40,
                                     20,
                                     10,
                                     5,
                                     static_cast<std::uint16_t>(experience),
                                     0,
                                     0,
                                     0,
                                     0,
                                     0xFFFF,
                                     0xFFFF,
                                     0xFFFF,
                                     0xFFFF};
    for (const std::uint16_t w : words) PutResultsWord(out, w);
  }
  return out;
}

// Six enemies: level, experience, spoils.
std::vector<std::uint8_t> ResultsEnemies(std::uint16_t level, std::uint16_t experience,
                                         std::uint16_t spoils) {
  std::vector<std::uint8_t> out;
  for (int e = 0; e < 6; ++e) {
    PutResultsWord(out, level);
    PutResultsWord(out, experience);
    PutResultsWord(out, spoils);
  }
  return out;
}

// Everything but the drop table and the name stays as in the fixture enemy, so two kinds differ
// only in what a seed means to vary.
std::vector<std::uint8_t> ResultsKind(const std::vector<DropEntry>& drops,
                                      const std::string& name) {
  qrvtools::EnemyKindSpec kind = qrvtools::FixtureEnemy();
  kind.dropTable = qrvtools::DropTableWords(drops);
  kind.name = name;
  return qrvtools::WriteEnemyKindRecord(kind);
}

// Part 0 is the control part, 1 to 4 the enemy kinds, 5 the statuses and 6 the enemies. The next
// three seeds start as copies of the plain one and replace some parts, so a change to it reaches
// them too.
void WriteBattleResultsSeeds(const std::filesystem::path& folder) {
  const auto write = [&folder](const char* name, const qrvtools::BattleFuzzParts& parts) {
    const std::vector<std::uint8_t> input = qrvtools::JoinBattleFuzzInput(parts);
    qrvtools::WriteSeed(folder, name, std::string(input.begin(), input.end()));
  };
  const std::vector<DropEntry> gem = {{qrvtools::kSpoilsGemKey, 100, 0}};
  // The gem key stands here three times with different figures, so one table also holds duplicate
  // keys.
  const std::vector<DropEntry> rules = {{qrvtools::kSpoilsOreKey, 100, 0},
                                        {qrvtools::kSpoilsGemKey, 60, 0},
                                        {qrvtools::kSpoilsGemKey, 100, 20},
                                        {qrvtools::kSpoilsGemKey, 0, 0},
                                        {qrvtools::kSpoilsMissingKey, 100, -1}};
  const std::vector<DropEntry> blank = {{qrvtools::kSpoilsBlankKey, 100, 0},
                                        {qrvtools::kSpoilsLongNameKey, 100, 0}};

  qrvtools::BattleFuzzParts plain;
  plain[0] = ResultsControl(100, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1}, {});
  for (int k = 0; k < 4; ++k) plain[1 + k] = ResultsKind(gem, "Beast");
  plain[5] = ResultsStatuses({{5, 300}, {10, 2000}, {1, 0}, {20, 9000}});
  plain[6] = ResultsEnemies(5, 100, 50);
  write("plain-victory", plain);

  qrvtools::BattleFuzzParts drops = plain;
  drops[1] = ResultsKind(rules, "Rules");
  drops[2] = ResultsKind(gem, "Again");
  drops[3] = ResultsKind(blank, "Blank");
  drops[4] = ResultsKind({{qrvtools::kSpoilsOreKey, 100, 0}}, "Full");
  // The empty flag list becomes fourteen zeros, which clears the marks the plain seed sets on
  // slots 4 to 7 and 10 to 13.
  drops[0] = ResultsControl(0, {}, {0, 10, 0, 0});
  write("drop-rules", drops);

  qrvtools::BattleFuzzParts caps = plain;
  caps[0] = ResultsControl(999900, {0, 2, 0, 0, 1, 1, 1, 1, 2, 0, 0, 0, 0, 0}, {10, 10, 10, 10});
  caps[5] = ResultsStatuses({{50, 65535}, {49, 65500}, {0, 0}, {5, 800}});
  // These are the largest 16-bit values: two enemies together already give 131070, more than a
  // word holds.
  caps[6] = ResultsEnemies(65535, 65535, 65535);
  write("caps", caps);

  // Names that fill their field without a NUL, and a member record cut short.
  qrvtools::BattleFuzzParts names = plain;
  for (int k = 0; k < 4; ++k) {
    names[1 + k] = ResultsKind(gem, std::string(15, static_cast<char>('A' + k)));
    // Each record ends up exactly 430 bytes long, and bytes added to reach that are 0xB5, not
    // zero.
    names[1 + k].resize(430, 0xB5);
  }
  // A hundred bytes hold two whole statuses and the first ten words of the third; the fourth is
  // gone.
  names[5].resize(100);
  write("long-names", names);

  // Parts 1 to 6 stay empty, so this input carries only the control part's content.
  qrvtools::BattleFuzzParts nothing;
  nothing[0] = ResultsControl(0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {});
  write("everyone-absent", nothing);
}

}  // namespace

QRV_SEED_WRITER("battle_results", WriteBattleResultsSeeds);
