#pragma once

// What the menu harnesses (camp_menu, save_slots, shop_window) share: the byte reader, the key
// script of 3 bytes a frame, the frame services the windows' own modal loops take their frames
// from, the party block, the seven tables, the window pool's check and the save folder's reset.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/require.h"
#include "game/core/base/data_error.h"
#include "game/core/data/data_tables.h"
#include "game/core/input/input_state.h"
#include "game/core/state/game_state.h"
#include "game/core/world/game.h"
#include "game/menus/frame_services.h"
#include "game/menus/window_manager.h"
#include "tools/data_tables/table_archive.h"

namespace menufuzz {

constexpr KeyMask Bit(int n) { return KeyMask{1} << n; }
constexpr KeyMask kDecide = Bit(19);
constexpr KeyMask kCancel = Bit(24);

// Reads the input front to back; out of bytes, every read is 0.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::uint32_t Byte() { return at < size ? data[at++] : 0; }
  std::uint32_t U16() { return Byte() | Byte() << 8; }
  std::int32_t I32() { return static_cast<std::int32_t>(U16() | U16() << 16); }
  // The next n bytes, fewer at the input's end.
  std::string_view Take(std::size_t n) {
    const std::size_t start = at < size ? at : size;
    const std::size_t count = n < size - start ? n : size - start;
    at = start + count;
    return std::string_view(reinterpret_cast<const char*>(data) + start, count);
  }
};

// What the keys do once the script has run out, so that every dialog ends.
enum class OutOfScript {
  kDecideThenCancel,  // the decide and the cancel key in turn
  kCancel,            // the cancel key alone, the pointer mode off
};

// The key script, 3 bytes a frame: a key choice (low four bits; bit 4 holds the left button,
// bit 5 the pointer mode), then the pointer's x and y.
struct KeyScript {
  std::string_view frames;
  OutOfScript outOfScript = OutOfScript::kDecideThenCancel;
  std::size_t at = 0;
  int afterEnd = 0;

  bool Exhausted() const { return at + 3 > frames.size(); }

  void Next() {
    Input.pressed = Input.released = Input.held = 0;
    if (Exhausted()) {
      if (outOfScript == OutOfScript::kCancel) {
        Input.released = kCancel;
        Input.mouseMode = false;
      } else if (++afterEnd % 2 == 0) {
        Input.released = kCancel;
      } else {
        Input.pressed = kDecide;
      }
      return;
    }
    const auto key = static_cast<std::uint8_t>(frames[at]);
    static constexpr KeyMask kPressed[] = {0,       Bit(4),  Bit(5),  Bit(6),  Bit(7),
                                           Bit(19), Bit(20), Bit(12), Bit(13), Bit(18)};
    static constexpr KeyMask kReleased[] = {Bit(24), Bit(25)};
    const std::uint8_t choice = key & 15;
    if (choice < std::size(kPressed)) {
      Input.pressed = kPressed[choice];
    } else if (choice - std::size(kPressed) < std::size(kReleased)) {
      Input.released = kReleased[choice - std::size(kPressed)];
    }
    if ((key & 0x10) != 0) Input.held = Bit(32);
    Input.mouseMode = (key & 0x20) != 0;
    Input.pointer = POINT{static_cast<std::uint8_t>(frames[at + 1]) * 3 - 60,
                          static_cast<std::uint8_t>(frames[at + 2]) * 2 - 30};
    at += 3;
  }
};

// The harness's frames, counted against a limit over every loop of one input: the script's
// own and the modal loops the windows run themselves, which take their keys from the script.
class ScriptedFrame final : public FrameServices {
 public:
  explicit ScriptedFrame(int frameLimit) : limit_(frameLimit) {}

  KeyScript script;
  int frames = 0;

  // One frame of keys, counted.
  void Step() {
    Require(++frames <= limit_);
    script.Next();
  }

  void BeginFrame() override { Step(); }
  void RunWorldScripts() override {}
  void AdvanceWorld() override {}
  void IdleScene() override {}
  void DrawScene() override {}
  bool Present() override { return true; }
  void Yield() override {}

 private:
  int limit_;
};

// The game with the scene's resources left out: the menus read only the state and the tables.
class MenuGame : public Game {
 public:
  void LoadChips(std::int32_t, std::int32_t) override {}
  void LoadIndex(std::int32_t, std::int32_t) override {}
  void UpdateAmbientSe(bool) override {}
};

// Who[4], Position[4], then four 40-byte status records (record i belongs to the character in
// slot i, or to character i when the slot names none).
inline void ReadParty(Reader& in, Party& party) {
  for (std::uint8_t& who : party.Who) who = static_cast<std::uint8_t>(in.Byte());
  for (std::uint8_t& position : party.Position) position = static_cast<std::uint8_t>(in.Byte());
  for (int slot = 0; slot < Party::kSlots; ++slot) {
    std::uint8_t bytes[kCharacterStatusSize] = {};
    const std::string_view taken = in.Take(sizeof bytes);
    taken.copy(reinterpret_cast<char*>(bytes), taken.size());
    const int c = party.Who[slot] < kCharacterCount ? party.Who[slot] : slot;
    party.CharacterStatus[c] = ReadCharacterStatus(bytes);
  }
}

// An exact-size copy, so that a read past a table's end is seen by the address sanitizer.
inline std::vector<std::uint8_t> Exact(const std::string& file) {
  return std::vector<std::uint8_t>(file.begin(), file.end());
}

// The seven tables of the input, each in a block of its own size.
struct TableFiles {
  explicit TableFiles(const qrvtools::TableSet& files)
      : places(Exact(files.places)),
        characters(Exact(files.characters)),
        experience(Exact(files.experience)),
        skills(Exact(files.skills)),
        items(Exact(files.items)),
        magic(Exact(files.magic)),
        battles(Exact(files.battles)) {}

  // In the game's order; false when one is refused, as a malformed archive entry ends the game.
  bool Attach(DataTables& tables) const {
    try {
      tables.AttachPlaces(places.data(), places.size());
      tables.AttachBattles(battles.data(), battles.size());
      tables.AttachCharacters(characters.data(), characters.size());
      tables.AttachExperience(experience.data(), experience.size());
      tables.AttachSkills(skills.data(), skills.size());
      tables.AttachMagic(magic.data(), magic.size());
      tables.AttachItems(items.data(), items.size());
    } catch (const DataError&) {
      return false;
    }
    return true;
  }

  std::vector<std::uint8_t> places, characters, experience, skills, items, magic, battles;
};

// The open list, the free list and the z-order hold every slot once, and the focus is open.
inline void RequireWholePool(const WindowManager& manager) {
  std::uint64_t free = 0;
  int count = 0;
  for (std::int32_t i = manager.freeHead; i >= 0; i = manager.slots[i].next) {
    Require(i < kWindowSlots && !manager.slots[i].allocated && (free >> i & 1) == 0);
    free |= std::uint64_t{1} << i;
    ++count;
  }
  std::uint64_t open = 0;
  for (std::int32_t i = manager.openHead; i >= 0; i = manager.slots[i].next) {
    Require(i < kWindowSlots && manager.slots[i].allocated && ((free | open) >> i & 1) == 0);
    open |= std::uint64_t{1} << i;
    ++count;
  }
  Require(count == kWindowSlots);
  std::int32_t previous = -1;
  for (std::int32_t i = manager.zFront; i >= 0; i = manager.slots[i].zNext) {
    Require(i < kWindowSlots && (open >> i & 1) != 0 && manager.slots[i].zPrev == previous);
    previous = i;
  }
  Require(manager.zBack == previous);
  Require(manager.focus < 0 || manager.IsAllocated(manager.focus));
}

// Ticks and draws the windows a frame at a time while `going ()` holds and the script lasts;
// then `closeAll` (a broadcast) closes them, with a few frames for it. Afterwards no window may
// be open, the modal count is 0 and the pool is whole.
template <class Going>
void RunThenClose(WindowManager& manager, ScriptedFrame& frame, Going going,
                  std::int32_t closeAll) {
  constexpr int kClosingFrames = 8;
  while (!frame.script.Exhausted() && going()) {
    frame.Step();
    manager.Tick();
    manager.DrawWindows();
  }
  manager.SendMessage(-1, -1, closeAll, 0);
  for (int i = 0; i < kClosingFrames && manager.OpenWindowCount() > 0; ++i) {
    frame.Step();
    manager.Tick();
    manager.DrawWindows();
  }
  manager.Reap();
  Require(manager.OpenWindowCount() == 0);
  Require(manager.modalCount == 0);
  RequireWholePool(manager);
}

// Empties `folder` (the harness's save folder) for the next input.
inline void ClearFolder(const std::string& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

}  // namespace menufuzz
