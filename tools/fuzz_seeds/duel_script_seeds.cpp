// Seeds of the duel_script fuzz target (its input: fuzz/duel_script_fuzz.cpp): frame tables
// written by the duel script builder with every opcode, hits shown and hidden, either side
// attacking, a side of kind 4, a defender without maximum HP, a skip past the list's end, a
// script number past the lists, a list without its end and pattern numbers outside 0..31.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/battle_writers/duel_script_builder.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

// Room for 32 pictures of 384 bytes, matching pattern numbers 0..31; the scripts start right after
// it in the frame table.
constexpr std::size_t kDuelSeedPictureBytes = 12288;
// The sample pictures lie in the first four.
constexpr std::uint16_t kDuelSeedPictures = 4 * 384;

// The seed rows fill these fields by position, so reordering them changes the meaning of every
// row. The fields from partyKind to maxHp also stand in the order DuelSeedBytes writes them.
struct DuelSeed {
  const char* name;
  std::uint8_t partyKind = 0;
  std::uint8_t enemyKind = 2;
  // Among the rows, "three-hits-hidden" clears bit 0 (3 becomes 2) and "enemy-attacks" clears bit
  // 1 (3 becomes 1).
  std::uint8_t flags = 3;
  std::int16_t amount = 100;
  std::uint16_t hp = 200;
  std::uint16_t maxHp = 200;
  // Must be set: DuelSeedBytes calls it unconditionally, and an empty std::function throws.
  std::function<void(qrvtools::DuelScriptBuilder&)> scripts;
  bool withoutLastEnd = false;
};

// Low byte first: 300 is 0x012C and goes out as 2C 01.
void PutDuelSeedWord(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

// Lays out 11 header bytes (three single bytes, four words), then 1,536 picture bytes, then the
// scripts, which therefore start at offset 1547 of the seed.
std::string DuelSeedBytes(const DuelSeed& seed) {
  qrvtools::DuelScriptBuilder figure;
  for (int p = 0; p < 4; ++p) {
    figure.SetPicture(p, qrvtools::BlockDuelPicture(2 + 6 * p, 1, 4, 4, 0));
  }
  // Has to run before the table is built, since it adds the script lists to the builder.
  seed.scripts(figure);
  const std::vector<std::uint8_t> table =
      seed.withoutLastEnd ? figure.FrameTableWithoutLastEnd() : figure.FrameTable();
  std::string out;
  out.push_back(static_cast<char>(seed.partyKind));
  out.push_back(static_cast<char>(seed.enemyKind));
  out.push_back(static_cast<char>(seed.flags));
  // The cast keeps the bit pattern, so a negative amount would survive as its two's complement
  // word.
  PutDuelSeedWord(out, static_cast<std::uint16_t>(seed.amount));
  PutDuelSeedWord(out, seed.hp);
  PutDuelSeedWord(out, seed.maxHp);
  PutDuelSeedWord(out, kDuelSeedPictures);
  // Copies only the four pictures set above and leaves out the other 10,752 bytes of the picture
  // area, which keeps seeds small. The word written just before gives the length kept. The table
  // must reach at least kDuelSeedPictureBytes, or these iterators would run past its end.
  out.append(table.begin(), table.begin() + kDuelSeedPictures);
  out.append(table.begin() + kDuelSeedPictureBytes, table.end());
  return out;
}

// Scripts 0..3 (the kinds): the attacker's three hits, the defender's stand, and `extra` as
// script 3.
std::function<void(qrvtools::DuelScriptBuilder&)> DuelSeedScripts(
    const std::function<void(qrvtools::DuelScriptBuilder&)>& kind0) {
  // Captures kind0 by value: the argument is often a temporary made from a lambda, gone by the
  // time DuelSeedBytes calls the result. The list is opened here, so kind0 only appends to it.
  return [kind0](qrvtools::DuelScriptBuilder& b) {
    b.NewList();
    kind0(b);
    b.NewList().Frame(1, 0, 0, 2).Hit(1).Frame(2, 0, 0, 2);
    b.NewList().Frame(3, 0, 0, 4).Hide(1);
    b.NewList().Frame(0, 1, 0, 1).StartDefender().Frame(1, 2, 0, 1);
  };
}

void WriteDuelScriptSeeds(const std::filesystem::path& folder) {
  // Used by most rows, so that they differ in the header alone: "finishing-blow", for one, sets an
  // amount of 500 against 200 HP.
  const auto threeHits = [](qrvtools::DuelScriptBuilder& b) {
    b.Frame(0, 0, 0, 1).Sound(1).Hit(2).Frame(1, 0, 0, 2).Hit(23).Frame(2, 0, 0, 2).Hit(9);
  };
  const DuelSeed seeds[] = {
      {"three-hits", 0, 2, 3, 100, 200, 200, DuelSeedScripts(threeHits)},
      {"three-hits-hidden", 0, 2, 2, 100, 200, 200, DuelSeedScripts(threeHits)},
      {"enemy-attacks", 2, 0, 1, 300, 250, 300, DuelSeedScripts(threeHits)},
      {"finishing-blow", 0, 2, 3, 500, 200, 200, DuelSeedScripts(threeHits)},
      {"no-hits", 0, 4, 3, 100, 200, 200, DuelSeedScripts(threeHits)},
      {"no-maximum-hp", 0, 2, 3, 100, 50, 0, DuelSeedScripts(threeHits)},
      {"kind-3-starts-defender", 3, 2, 2, 100, 200, 200, DuelSeedScripts(threeHits)},
      {"effects-fade-wipes-tint", 0, 2, 3, 100, 200, 200,
       DuelSeedScripts([](qrvtools::DuelScriptBuilder& b) {
         // Opcodes 12 and 13 are put in by number through Op, while the others here go through
         // their own builder calls.
         b.StartEffects().Fade(7).Wipe(7, 12).Frame(0, -3, 1, 3).Wipe(8, 4).Wipe(9, 40);
         b.Wipe(10, 2).Tint(0xF8, 0x80, 0x10).Op(12, 0).Op(13, 0).Hit(4).Frame(1, 40, -9, 1);
       })},
      {"skip-past-the-end", 0, 2, 3, 100, 200, 200,
       DuelSeedScripts([](qrvtools::DuelScriptBuilder& b) { b.Hit(2).Skip(500).Hit(2); })},
      {"patterns-outside", 0, 2, 3, 100, 200, 200,
       DuelSeedScripts([](qrvtools::DuelScriptBuilder& b) {
         // 32 is the first number past the range; 0xFFFF and -1 agree in their low 16 bits. The
         // hit comes after all three frames.
         b.Frame(32, 0, 0, 1).Frame(0xFFFF, 0, 0, 1).Frame(-1, 0, 0, 1).Hit(2);
       })},
      {"list-40-of-4", 40, 2, 3, 100, 200, 200, DuelSeedScripts(threeHits)},
      {"list-without-end", 0, 2, 3, 100, 200, 200,
       [](qrvtools::DuelScriptBuilder& b) { b.NewList().Frame(0, 0, 0, 1).Hit(2).Hit(2); }, true},
      {"long-waits", 0, 2, 3, 100, 200, 200, DuelSeedScripts([](qrvtools::DuelScriptBuilder& b) {
         // 255 is the largest value a byte can hold.
         b.Frame(0, 0, 0, 255).Hit(2).Hide(255).Frame(1, 0, 0, 255).Hit(2);
       })},
  };
  // DuelSeedBytes starts a new builder for each row, so no lists carry over from one seed to the
  // next.
  for (const DuelSeed& seed : seeds) qrvtools::WriteSeed(folder, seed.name, DuelSeedBytes(seed));
}

QRV_SEED_WRITER("duel_script", WriteDuelScriptSeeds);

}  // namespace
