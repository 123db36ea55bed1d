// Seeds of the battle_actions fuzz target (its input: fuzz/battle_actions_fuzz.cpp): one action
// of every handler row an action record can name, each with the words its family reads and a
// fitting actor and target (a foe for damage, a member for healing, a fallen member for the
// revivals, a fallen enemy beside the raising one), and records at the edges: no duration or
// interval, the largest words, a chained action.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/fuzz_seeds/seed_writers.h"

namespace {

constexpr std::uint16_t kSeedFoe = 0x11;
constexpr std::uint16_t kSeedOwn = 0x05;
constexpr std::uint16_t kSeedFallen = 0x0D;

struct ActionSeed {
  const char* name;
  std::uint16_t row;
  std::uint16_t flags;
  std::uint16_t kind;
  std::uint8_t actor;
  std::uint8_t target;
  // Range kind (1 one unit, 6 every unit of the side) and a fallen unit's slot (255 none).
  std::uint16_t range = 1;
  std::uint8_t fallen = 255;
  std::uint16_t power = 20;
  std::uint16_t duration = 120;
  std::uint16_t interval = 30;
  // The magic the action goes on as (the fuzzed record is magic 7).
  std::uint16_t chain = 0;
  // A duel's figure and its frame table (the set serves 0x2365 and 0x2366).
  std::uint16_t duelChip = 0xFFFF;
  std::uint16_t duelFrames = 0xFFFF;
};

void PutSeedWord(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

std::string ActionSeedBytes(const ActionSeed& seed) {
  std::uint16_t words[21] = {};
  words[0] = seed.flags;
  words[1] = seed.kind;
  words[2] = seed.row;
  words[3] = 9;
  words[4] = seed.power;
  words[5] = seed.duration;
  words[6] = seed.interval;
  words[7] = seed.chain;
  words[8] = seed.range;
  words[10] = 8;
  words[11] = 0x8000;
  words[12] = 40;
  for (int w = 15; w <= 20; ++w) words[w] = 0xFFFF;
  words[15] = words[16] = seed.duelChip;
  words[17] = words[18] = seed.duelFrames;
  std::string out;
  for (const std::uint16_t w : words) PutSeedWord(out, w);
  out.push_back(static_cast<char>(seed.actor));
  out.push_back(static_cast<char>(seed.target));
  PutSeedWord(out, 1);
  PutSeedWord(out, 0);
  PutSeedWord(out, 5963);
  PutSeedWord(out, 4000);
  // The actor and the target with plain stats; a fallen unit when the action needs one.
  const auto unit = [&out](std::uint8_t slot, bool fallen, std::uint16_t hp) {
    out.push_back(static_cast<char>(slot));
    out.push_back(static_cast<char>(fallen ? 1 : 0));
    PutSeedWord(out, hp);
    PutSeedWord(out, 30);
    const std::uint16_t stats[9] = {40, 20, 40, 20, 50, 90, 10, 50, 100};
    for (const std::uint16_t s : stats) PutSeedWord(out, s);
  };
  unit(seed.actor, false, 80);
  unit(seed.target, seed.fallen == seed.target, seed.fallen == seed.target ? 0 : 60);
  if (seed.fallen != 255 && seed.fallen != seed.target) unit(seed.fallen, true, 0);
  return out;
}

void WriteBattleActionsSeeds(const std::filesystem::path& folder) {
  const std::vector<ActionSeed> seeds = {
      // Spells.
      {"homing-bolt", 2, kSeedFoe, 1, 0, 8},
      {"grid-storm", 9, kSeedFoe, 1, 0, 8},
      {"pillar", 10, kSeedFoe, 1, 0, 8},
      {"homing-bolt-2", 11, kSeedFoe, 1, 0, 8},
      {"curve-shot", 12, kSeedFoe, 1, 0, 8},
      {"wing-strike", 14, kSeedFoe, 1, 0, 8, 6},
      {"heal-rain", 18, kSeedOwn, 2, 0, 1, 6},
      {"heal-rain-2", 41, kSeedOwn, 2, 0, 1},
      // Shots, boomerangs and throws.
      {"shot", 25, kSeedFoe, 0, 0, 8},
      {"shot-2", 40, kSeedFoe, 0, 0, 8},
      {"quick-shot", 75, kSeedFoe, 0, 0, 8},
      {"boomerang", 26, kSeedFoe, 0, 0, 8, 6},
      {"throw", 38, kSeedFoe, 0, 0, 8},
      // Statuses and stat changes.
      {"hold", 22, kSeedFoe, 14, 0, 8},
      {"condition-cure", 27, kSeedOwn, 2, 0, 1},
      {"attack-up", 28, kSeedOwn, 30, 0, 1},
      {"defence-up", 29, kSeedOwn, 30, 0, 1},
      {"expose", 31, kSeedFoe, 14, 0, 8},
      {"seal", 32, kSeedFoe, 14, 0, 8},
      {"iron-wall", 44, kSeedOwn, 30, 0, 1},
      {"attack-up-2", 45, kSeedOwn, 30, 0, 1},
      {"mp-restore", 47, kSeedOwn, 2, 0, 1},
      {"full-cure", 48, kSeedOwn, 3, 0, 1},
      {"idle", 49, kSeedOwn, 30, 0, 0},
      {"self-status", 50, kSeedOwn, 30, 0, 0},
      {"vanish", 53, kSeedOwn, 30, 0, 1},
      // Revival, healing and drain.
      {"renew", 17, kSeedOwn, 2, 0, 1},
      {"revive", 20, kSeedFallen, 6, 0, 1, 1, 1},
      {"tenth-heal", 30, kSeedOwn, 2, 0, 1},
      {"regen", 51, kSeedOwn, 2, 0, 1},
      {"raise-allies", 66, kSeedOwn, 30, 8, 8, 1, 11},
      {"recall", 69, kSeedFallen, 6, 0, 2, 1, 2},
      {"drain", 76, kSeedFoe, 1, 0, 8},
      // Barrages.
      {"meteor", 21, kSeedFoe, 1, 0, 8, 6},
      {"missile-volley", 60, kSeedFoe, 1, 0, 8},
      {"rock-rain", 67, kSeedFoe, 1, 0, 8, 6},
      {"quake", 68, kSeedFoe, 1, 8, 0, 6},
      // Leaps, dashes and relocation.
      {"leap-strike", 23, kSeedFoe, 0, 0, 8, 6},
      {"blink", 35, kSeedFoe, 0, 0, 8},
      {"dash", 39, kSeedFoe, 0, 0, 8},
      {"relocate", 52, kSeedFoe, 0, 0, 8},
      {"portal", 61, kSeedFoe, 0, 0, 8},
      // Summons.
      {"twin-pillars", 19, kSeedFoe, 1, 0, 8, 6},
      {"summon", 24, kSeedFoe, 1, 0, 8, 6},
      // The boss's attacks, cast by an enemy on a member (the rain on an area).
      {"boss-strike", 54, kSeedFoe, 1, 8, 0},
      {"boss-rain", 55, kSeedFoe, 1, 8, 0, 5},
      {"boss-carry", 56, kSeedFoe, 1, 8, 0},
      {"boss-volley", 57, kSeedFoe, 1, 8, 0},
      // Duels at full damage with both figures from the action: one alone, one whose follow-up
      // is the fuzzed record itself (a chain the action bounds).
      {"duel", 73, kSeedFoe, 1, 0, 8, 1, 255, 20, 100, 0, 0, 0x2365, 0x2366},
      {"duel-follow-up-self", 73, kSeedFoe, 1, 0, 8, 1, 255, 20, 100, 0, 7, 0x2365, 0x2366},
      // Specials: the spirit names the fixture's spirit record and pays 10 MP; one charge goes
      // on as the fuzzed record itself, one as magic 0.
      {"caption", 74, kSeedOwn, 0, 0, 0},
      {"spirit", 72, kSeedOwn, 0, 0, 0, 7, 255, 8688, 10},
      {"charge-chain-self", 78, kSeedFoe, 1, 0, 8, 1, 255, 20, 120, 30, 7},
      {"charge-chain", 78, kSeedFoe, 1, 0, 8},
      {"cut-scene", 16, kSeedOwn, 0, 0, 0},
      {"fountain", 62, kSeedFoe, 1, 8, 0, 6},
      {"collapse", 64, kSeedOwn, 0, 8, 8},
      {"stay-33", 33, kSeedFoe, 1, 0, 8},
      {"stay-34", 34, kSeedFoe, 1, 0, 8},
      {"stay-77", 77, kSeedFoe, 1, 0, 8},
      {"none-36", 36, kSeedFoe, 1, 0, 8},
      {"none-37", 37, kSeedFoe, 1, 0, 8},
      // Edges: no duration or interval, the largest words, the caster its own target.
      {"regen-no-interval", 51, kSeedOwn, 2, 0, 1, 1, 255, 20, 0, 0},
      {"attack-up-no-duration", 28, kSeedOwn, 30, 0, 1, 1, 255, 0, 0, 0},
      {"meteor-largest", 21, kSeedFoe, 1, 0, 8, 6, 255, 0xFFFF, 0xFFFF, 0xFFFF},
      {"curve-shot-self", 12, kSeedFoe, 1, 0, 0},
      {"missile-self", 60, kSeedFoe, 1, 0, 0},
      {"summon-self", 24, kSeedFoe, 1, 0, 0},
  };
  for (const ActionSeed& seed : seeds)
    qrvtools::WriteSeed(folder, seed.name, ActionSeedBytes(seed));
}

}  // namespace

QRV_SEED_WRITER("battle_actions", WriteBattleActionsSeeds);
