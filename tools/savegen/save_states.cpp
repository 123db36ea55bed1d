/*
 * Builds game states from a seeded random generator and turns them into save text or the bytes of
 * a save file. SaveTables makes the table files, InstalledTables puts them in force, and the state
 * fillers then draw from one Random in a fixed order. Every draw advances that generator, so
 * adding, removing or moving one changes what follows for the same seed. The tables must be in
 * force before a state is filled, and the actor count and the actors must be set before the script
 * stack, whose chains start in the threads' stack pointers.
 */
#include "tools/savegen/save_states.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/core/base/formatted_output.h"
#include "game/core/save/byte_stream.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_text_writer.h"

namespace qrvtools {
namespace {

constexpr int kItems = 80;
constexpr int kUnlimitedItems = 8;
constexpr std::uint32_t kSceneFileBase = 0x4000;

// Keys run 1, 4, 7 up to 238 for index 79. They are never 0 and differ from the table index, so a
// mix-up of key and index shows.
int ItemKey(int index) { return 3 * index + 1; }

// Random numbers that are the same on every platform for a seed.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}

  std::uint32_t Bits() { return static_cast<std::uint32_t>(engine_()); }
  std::int32_t Word() { return static_cast<std::int32_t>(Bits()); }
  // low..high, both included.
  int Between(int low, int high) {
    // The span is taken modulo, so high must not be below low: Between(0, -1) would divide by
    // zero. Between(-1, 127) has a span of 129 and gives -1 for a remainder of 0.
    return low + static_cast<int>(Bits() % static_cast<std::uint32_t>(high - low + 1));
  }
  bool Chance(int percent) { return Between(0, 99) < percent; }

  template <typename T, std::size_t N>
  void Fill(T (&values)[N]) {
    // One draw per element whatever its size; narrower types keep the low bits.
    for (T& value : values) value = static_cast<T>(Bits());
  }

  template <typename T>
  void Shuffle(std::vector<T>& values) {
    // A Fisher-Yates shuffle written out, because the standard leaves the order std::shuffle
    // produces to the library, while the output of std::mt19937 is fixed.
    for (std::size_t i = values.size(); i > 1; --i) {
      std::swap(values[i - 1], values[Bits() % i]);
    }
  }

 private:
  std::mt19937 engine_;
};

// Leaves StackPointer alone: a random value there would not be a valid chain, and FillStack sets
// it once all threads exist.
void FillThread(Random& random, ScriptThread& thread) {
  thread.Status = random.Word();
  thread.Base = random.Word();
  thread.Offset = random.Word();
  thread.Actor = random.Word();
}

// Every word in front of the run-time links, ShadowZ (which no save keeps) included.
void FillActor(Random& random, Actor& actor) {
  std::int32_t words[offsetof(Actor, actorChips) / sizeof(std::int32_t)];
  random.Fill(words);
  // The bulk copy goes first, so that the fields with a limited range set below replace its random
  // words.
  std::memcpy(&actor, words, sizeof words);
  // Either -1 or an index into the actor array.
  actor.SyncActor = random.Between(-1, kMaxActors - 1);
  for (ScriptThread& thread : actor.Script) FillThread(random, thread);
  FillThread(random, actor.MoveScript);
  FillThread(random, actor.EventScript);
}

// The stack pointers of every thread a save keeps: the event script, then six per actor.
std::vector<std::int32_t*> StackHeads(GameState& state) {
  // The free list must stay first, since FillStack drops it by erasing the first element. The
  // pointers lead into `state` itself, so writing through them changes the state.
  std::vector<std::int32_t*> heads = {&state.FreeStack, &state.EventScript.StackPointer};
  // Only actors below ActorCount are visited, so the count must be set before this is called.
  for (int i = 0; i < state.ActorCount; ++i) {
    Actor& actor = state.Actor[i];
    for (ScriptThread& thread : actor.Script) heads.push_back(&thread.StackPointer);
    heads.push_back(&actor.MoveScript.StackPointer);
    heads.push_back(&actor.EventScript.StackPointer);
  }
  return heads;
}

// Puts `used` nodes on the chains in random order, each to a random head (with `freeList`
// the free list is one of them); the other nodes belong to no chain and link anywhere.
void FillStack(Random& random, GameState& state, int used, bool freeList) {
  std::vector<std::int32_t*> heads = StackHeads(state);
  // Every head is emptied before the free list is dropped from the choice, so without `freeList`
  // it ends as -1 and not as an old value.
  for (std::int32_t* head : heads) *head = -1;
  if (!freeList) heads.erase(heads.begin());
  std::vector<int> nodes(kScriptStackNodes);
  std::iota(nodes.begin(), nodes.end(), 0);
  // Each node number occurs once in the shuffled list, so no node can be on two chains and no
  // chain can loop.
  random.Shuffle(nodes);
  for (int i = 0; i < kScriptStackNodes; ++i) {
    ScriptStackNode& node = state.ScriptStack[nodes[i]];
    node.value = random.Word();
    if (i < used) {
      // Pushes the node in front of its chain. With nodes 5 and then 2 on the same head, 5 links
      // to -1, 2 links to 5 and the head becomes 2, so each chain ends in -1.
      std::int32_t* head = heads[random.Bits() % heads.size()];
      node.next = *head;
      *head = nodes[i];
    } else {
      node.next = random.Between(-1, kScriptStackNodes - 1);
    }
  }
}

// Fills exactly `length` bytes with a mix of ASCII and two-byte GBK characters. The array is
// zeroed first, which ends the name as long as `length` is below the array's size.
void FillMapName(Random& random, GameState& state, int length) {
  std::fill(std::begin(state.MapName), std::end(state.MapName), '\0');
  int at = 0;
  while (at < length) {
    // A two-byte character is taken only if both bytes fit; with one byte left the name ends in
    // ASCII, never in half a character.
    if (at + 2 <= length && random.Chance(50)) {
      state.MapName[at++] = static_cast<char>(random.Between(0x81, 0xFE));
      int trail = random.Between(0x40, 0xFD);
      // GBK trail bytes skip 0x7F. Shifting the upper part by one keeps 0x7E, turns 0x7F into 0x80
      // and 0xFD into 0xFE.
      if (trail >= 0x7F) ++trail;
      state.MapName[at++] = static_cast<char>(trail);
    } else {
      int c = random.Between(0x20, 0x7D);
      // The same shift leaves out the double quote: 0x21 stays, 0x22 becomes 0x23 and 0x7D becomes
      // 0x7E, so the result is printable ASCII.
      if (c >= '"') ++c;
      state.MapName[at++] = static_cast<char>(c);
    }
  }
}

// About three in ten are -1; the others are keys that exist in the item table of SaveTables.
std::int16_t RandomEquipment(Random& random) {
  return static_cast<std::int16_t>(random.Chance(30) ? -1 : ItemKey(random.Between(0, kItems - 1)));
}

// Members are taken from a shuffled list of all characters, so no character stands in two slots.
// About a quarter of the slots are empty.
void FillParty(Random& random, Party& party) {
  std::vector<int> characters(kCharacterCount);
  std::iota(characters.begin(), characters.end(), 0);
  random.Shuffle(characters);
  for (int slot = 0; slot < Party::kSlots; ++slot) {
    party.Who[slot] =
        random.Chance(25) ? Party::kEmptySlot : static_cast<std::uint8_t>(characters[slot]);
    party.Position[slot] = static_cast<std::uint8_t>(random.Bits());
    party.MemberLevel[slot] = random.Word();
    random.Fill(party.MemberEquipment[slot]);
  }
  // Status is filled for every character, in a slot or not. The values are independent draws, so
  // HP may exceed MaxHP.
  for (CharacterStatus& status : party.CharacterStatus) {
    status.Level = static_cast<std::uint16_t>(random.Bits());
    status.MaxHP = static_cast<std::uint16_t>(random.Bits());
    status.MaxMP = static_cast<std::uint16_t>(random.Bits());
    status.HP = static_cast<std::uint16_t>(random.Bits());
    status.MP = static_cast<std::uint16_t>(random.Bits());
    status.EXP = static_cast<std::uint16_t>(random.Bits());
    random.Fill(status.EquipType);
    for (std::int16_t& key : status.Equipment) key = RandomEquipment(random);
    status.Special = random.Bits();
    status.MagicUseFlag = random.Bits();
    status.PartyFlag = random.Bits();
  }
  random.Fill(party.Command);
}

// Most fields take any bit pattern; those drawn with Between are held to a range.
// DataTables::Current() must not be null here.
void FillScalars(Random& random, GameState& s) {
  random.Fill(s.GlobalFlag);
  random.Fill(s.LocalFlag);
  random.Fill(s.Work);
  random.Fill(s.HiddenWork);
  random.Fill(s.EventWork);
  s.SystemFlag = random.Bits();
  s.MenuSelect = random.Word();
  s.WorldMapX = random.Word();
  s.WorldMapY = random.Word();
  s.CursorDispLevel = random.Word();
  s.Time = random.Bits();
  s.Dalm = random.Between(0, 999999);
  s.Turel = random.Between(0, 999999);
  s.GetGold = random.Word();
  s.LearnedChr = random.Word();
  s.LearnedMagic = random.Word();
  // One in ten has -1; the others lie in 0x4000 to 0x400F.
  s.ScenarioFileNo =
      random.Chance(10) ? -1 : static_cast<std::int32_t>(kSceneFileBase + random.Between(0, 15));
  s.EntryNo = random.Word();
  s.BGMNo = random.Between(-1, 72);
  s.BattleBGMNo = random.Word();
  s.WinBGMNo = random.Word();
  s.LoseBGMNo = random.Word();
  // An index into the current place table, 0 to 4 with the five places of SaveTables. The table
  // must hold at least one place, or the range is empty.
  s.TownNo = random.Between(0, DataTables::Current()->PlaceCount() - 1);
  s.PartNo = random.Between(0, 4);
  random.Fill(s.SE);
  random.Fill(s.SEVolume);
  for (std::int32_t& actor : s.EventChr) actor = random.Between(-1, kMaxActors - 1);
  random.Fill(s.EventPtn);
  FillThread(random, s.EventScript);
  // Unlike the entries of EventChr, this is always an actor index and never -1.
  s.ScrollTarget = random.Between(0, kMaxActors - 1);
  s.AbortScript = random.Word();
}

void FillMenu(Random& random, GameState& s) {
  s.RootSelect = random.Word();
  s.MagicMember = random.Word();
  random.Fill(s.MagicPage);
  random.Fill(s.MagicTop);
  random.Fill(s.MagicFocus);
  s.ItemTop = random.Word();
  s.ItemFocus = random.Word();
  // These bytes are held to 0 or 1, where the other menu fields take any value.
  for (std::uint8_t* flag : {&s.CollapseDrug, &s.CollapseBook, &s.CollapseItem, &s.CollapseWeapon,
                             &s.CollapseProtector, &s.CollapseAccessory}) {
    *flag = static_cast<std::uint8_t>(random.Between(0, 1));
  }
  s.EquipMember = random.Word();
  s.EquipPart = random.Word();
  random.Fill(s.EquipTop);
  random.Fill(s.EquipFocus);
  s.BattleSelect = random.Word();
  s.BattleMember = random.Word();
  random.Fill(s.BattleTop);
}

void FillSources(Random& random, GameState& s, int count) {
  for (SEVC& source : s.SEVC) {
    // The values in a braced list are evaluated from left to right, so the draws reach the same
    // fields on every compiler. Arguments of a function call would not promise that order.
    source = {random.Word(), random.Word(), random.Word(), random.Word(),
              random.Word(), random.Word(), random.Word(), random.Word()};
  }
  s.SEVCCount = count;
  // Only sources within the count get a channel of 0 to 3; those past it keep their random word.
  // `count` must not exceed the array.
  for (int i = 0; i < count; ++i) s.SEVC[i].Channel = random.Between(0, 3);
}

// Items by table index; the limit is not checked, as for items a load restores.
void FillItems(Random& random, GameState& s, std::vector<int> indices) {
  for (const int index : indices) {
    s.Inventory.Add(ItemKey(index), random.Between(1, Inventory::kMaxCount), false);
  }
}

}  // namespace

// Starts from the sample tables and replaces items and places, so that the keys and indices drawn
// by the fillers refer to known entries.
TableSet SaveTables() {
  TableSet tables = SampleTables();
  std::vector<ItemSpec> items(kItems);
  for (int i = 0; i < kItems; ++i) {
    ItemSpec& item = items[i];
    item.key = static_cast<std::uint16_t>(ItemKey(i));
    // Multiplying before dividing spreads the items in consecutive, nearly equal runs over the
    // categories; dividing first would give 0 for every item.
    item.category = static_cast<std::uint16_t>(i * kItemCategories / kItems);
    // 80 / 8 is 10, so the last item of each ten, indices 9, 19 up to 79, gets the flag 0x10. That
    // makes eight flagged items.
    item.flags = i % (kItems / kUnlimitedItems) == kItems / kUnlimitedItems - 1 ? 0x10 : 0;
    item.name = "Item" + std::to_string(i);
    item.description = "Thing " + std::to_string(i);
  }
  tables.items = WriteItemTable(items);
  // GBK: "\xB2\xDD\xD4\xAD" 草原, "\xC9\xBD\xB6\xB4" 山洞, "\xBA\xA3\xB1\xDF" 海边.
  const PlaceSpec places[] = {
      {10, 20, 0, "Town", "A small town"},
      {0, 0, 1, "\xB2\xDD\xD4\xAD", "Grassland"},
      {30, 5, 2, "Port", "By the sea"},
      {40, 6, 0, "\xC9\xBD\xB6\xB4\xBA\xA3\xB1\xDF\xB2\xDD\xD4\xAD\xC9\xBD", "Seven characters"},
      {50, 7, 1, "FifteenLetters!", "The longest name"},
  };
  tables.places = WritePlaceTable(places);
  return tables;
}

// The tables are attached to the strings in files_, not to the parameter, which has been moved
// from. files_ is declared before tables_, so its bytes outlive the tables that were attached to
// them.
InstalledTables::InstalledTables(TableSet files) : files_(std::move(files)) {
  const auto bytes = [](const std::string& file) {
    return reinterpret_cast<const std::uint8_t*>(file.data());
  };
  tables_.AttachPlaces(bytes(files_.places), files_.places.size());
  tables_.AttachCharacters(bytes(files_.characters), files_.characters.size());
  tables_.AttachExperience(bytes(files_.experience), files_.experience.size());
  tables_.AttachSkills(bytes(files_.skills), files_.skills.size());
  tables_.AttachItems(bytes(files_.items), files_.items.size());
  tables_.AttachMagic(bytes(files_.magic), files_.magic.size());
  tables_.AttachBattles(bytes(files_.battles), files_.battles.size());
  DataTables::SetCurrent(&tables_);
}

// Runs before the members are destroyed, so the current pointer never refers to dead tables. It
// sets null and does not bring back earlier tables, so instances should not be nested.
InstalledTables::~InstalledTables() { DataTables::SetCurrent(nullptr); }

void FillRandomState(GameState& state, std::uint32_t seed) {
  Random random(seed);
  state.Clear();
  FillScalars(random, state);
  FillMapName(random, state, random.Between(0, 15));
  FillParty(random, state.Party);
  FillSources(random, state, random.Between(0, 16));
  state.ActorCount = random.Between(0, kMaxActors);
  // All actors are filled, also those past the count. FillStack must follow, as it has the last
  // word on the stack pointers of the counted ones.
  for (Actor& actor : state.Actor) FillActor(random, actor);
  FillStack(random, state, random.Between(0, kScriptStackNodes), true);
  FillMenu(random, state);
  std::vector<int> indices(kItems);
  std::iota(indices.begin(), indices.end(), 0);
  random.Shuffle(indices);
  // Cutting the shuffled list keeps a random choice of up to 70 different items out of 80.
  indices.resize(random.Between(0, 70));
  FillItems(random, state, indices);
}

// The seed is fixed, so each call gives the same state.
void FillFullState(GameState& state) {
  Random random(20240601);
  state.Clear();
  FillScalars(random, state);
  FillMapName(random, state, 15);
  FillParty(random, state.Party);
  for (int slot = 0; slot < Party::kSlots; ++slot) {
    // Replaces the members FillParty drew, some of which may be empty, by characters 0, 3, 6 and
    // so on, so every slot is taken and no character repeats.
    state.Party.Who[slot] = static_cast<std::uint8_t>(slot * 3);
  }
  FillSources(random, state, 16);
  state.ActorCount = kMaxActors;
  for (Actor& actor : state.Actor) FillActor(random, actor);
  // All nodes are used and the free list is left out, so it is empty and every node belongs to a
  // thread.
  FillStack(random, state, kScriptStackNodes, false);
  FillMenu(random, state);
  std::vector<int> indices(kItems);
  std::iota(indices.begin(), indices.end(), 0);
  FillItems(random, state, indices);
}

void FillSmallState(GameState& state) {
  Random random(7);
  state.Clear();
  state.Dalm = 1200;
  state.TownNo = 1;
  state.BGMNo = 3;
  state.GlobalFlag[0] = 0x05;
  state.Work[1] = -2;
  // Copies four bytes and no terminator, so the end of the name depends on what Clear left behind
  // them.
  std::copy_n("\xB2\xDD\xD4\xAD", 4, state.MapName);
  state.Party.Who[0] = 2;
  // Command is indexed by character, not by slot: entry 2 belongs to the member put in slot 0
  // above.
  state.Party.Command[2] = 1;
  state.Party.MemberLevel[0] = 7;
  FillSources(random, state, 1);
  state.ActorCount = 1;
  FillActor(random, state.Actor[0]);
  // Three nodes are spread over eight heads: the free list, the event script and the six threads
  // of the one actor.
  FillStack(random, state, 3, true);
  // Index 0 is an ordinary item and index 9 is the first one with the flag 0x10, so both kinds
  // occur.
  FillItems(random, state, {0, kItems / kUnlimitedItems - 1});
}

std::string SaveText(const GameState& state) {
  StringOutput out;
  WriteSaveText(out, state);
  return out.Text();
}

std::string SaveFileBytes(const GameState& state) {
  MemorySink sink;
  WriteSaveStream(sink, state);
  return sink.Bytes();
}

}  // namespace qrvtools
