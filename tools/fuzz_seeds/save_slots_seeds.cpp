// Seeds of the save_slots fuzz target: a flags byte (the camp menu's start page, a 16-bit
// desktop, a screen offering 3-D), SaveNumber, BGM, MessageWait, BGMVolume and SEVolume (i32
// each), eight slot files (u16 n, n bytes; 0xFFFF no file) and four key scripts (u16 frames, 3
// bytes a frame): the camp's save page, the camp's options, the title's load dialog and the
// title's options.
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/state/game_state.h"
#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/savegen/save_states.h"

namespace {

constexpr std::uint32_t kNoFile = 0xFFFF;
// Start pages: none (the menu's row), save, load, end.
constexpr std::uint8_t kNoRequest = 0;
constexpr std::uint8_t kSaveRequest = 1;
constexpr std::uint8_t kLoadRequest = 2;
constexpr std::uint8_t kEndRequest = 3;
constexpr std::uint8_t kDesktop16Bit = 4;
constexpr std::uint8_t kOffers3D = 8;

struct SlotsInput {
  std::uint8_t startPage = kNoRequest;
  std::int32_t saveNumber = 8;
  std::int32_t bgm = 0;
  std::int32_t messageWait = 4;
  std::int32_t bgmVolume = 0x10000;
  std::int32_t seVolume = 0x10000;
  // Missing rows have no file.
  std::vector<std::string> files = std::vector<std::string>(8);
  std::vector<bool> present = std::vector<bool>(8, false);
  std::string campKeys;
  std::string optionsKeys;
  std::string titleKeys;
  std::string titleOptionsKeys;

  void Put(int row, std::string bytes) {
    files[row] = std::move(bytes);
    present[row] = true;
  }
  std::string Bytes() const {
    std::string out(1, static_cast<char>(startPage));
    for (std::int32_t v : {saveNumber, bgm, messageWait, bgmVolume, seVolume}) out += I32(v);
    for (int row = 0; row < 8; ++row) {
      out += present[row] ? U16(static_cast<std::uint32_t>(files[row].size())) + files[row]
                          : U16(kNoFile);
    }
    for (const std::string* keys : {&campKeys, &optionsKeys, &titleKeys, &titleOptionsKeys}) {
      out += U16(static_cast<std::uint32_t>(keys->size() / 3)) + *keys;
    }
    return out;
  }
};

void WriteSaveSlotsSeeds(const std::filesystem::path& folder) {
  using qrvtools::WriteSeed;
  ArenaInit();
  std::string good;
  {
    const qrvtools::InstalledTables tables;
    GameState* state = AllocState();
    state->Clear();
    state->ScenarioFileNo = -1;
    good = qrvtools::SaveFileBytes(*state);
  }
  // Rows: a good game, none, an unreadable header, a good header over a cut body, a good game.
  SlotsInput page;
  page.Put(0, good);
  page.Put(2, "QRVX");
  page.Put(3, good.substr(0, good.size() / 2));
  page.Put(4, good);

  SlotsInput load = page;
  load.startPage = kLoadRequest;
  load.optionsKeys = Keys({10});
  load.campKeys = Keys({2, 5, 2, 5, 2, 5, 5});
  load.titleKeys = Keys({2, 2, 2, 5, 10, 2, 5, 2, 5, 1, 1, 1, 1, 5});
  WriteSeed(folder, "load", load.Bytes());

  SlotsInput save = page;
  save.startPage = kSaveRequest;
  save.campKeys = Keys({5, 2, 5, 4, 5, 3, 3, 5});
  save.titleKeys = Keys({3, 4, 4, 10});
  WriteSeed(folder, "save", save.Bytes());

  SlotsInput end = page;
  end.startPage = kEndRequest;
  end.campKeys = Keys({5});
  WriteSeed(folder, "end-the-game", end.Bytes());

  SlotsInput title = page;
  title.startPage = kEndRequest;
  title.campKeys = Keys({2, 5});
  WriteSeed(folder, "return-to-the-title", title.Bytes());

  // Into the page from the menu's row, every mode, the pages by key and by tab, then delete.
  SlotsInput tour = page;
  tour.campKeys = Keys({5, 5, 4, 5, 4, 5, 1, 5, 2, 3, 5, 8, 7, 7, 10, 3, 5, 2, 2, 2, 5, 10});
  for (int tab = 0; tab < 4; ++tab) {
    tour.titleKeys += Key(0, true, 70 + 12 * tab, 87) + Key(6, true, 70 + 12 * tab, 87);
  }
  tour.titleKeys += Key(11, true, 120, 120);
  WriteSeed(folder, "tour", tour.Bytes());

  // Settings outside their ranges and a last slot outside the pages.
  SlotsInput far = page;
  far.saveNumber = -5;
  far.bgm = 7;
  far.messageWait = -3;
  far.bgmVolume = 0x20000;
  far.seVolume = -4096;
  far.campKeys = Keys({5, 5, 2, 5});
  far.optionsKeys = Keys({5, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
  far.titleKeys = Keys({5});
  far.titleOptionsKeys = Keys({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1});
  WriteSeed(folder, "out-of-range", far.Bytes());
  far.saveNumber = 1000;
  WriteSeed(folder, "last-page", far.Bytes());

  // Every option: down the rows, each value taken by left, right and decide.
  SlotsInput options = page;
  options.startPage = kDesktop16Bit | kOffers3D;
  options.optionsKeys = Keys({5});
  options.titleOptionsKeys = Keys({0});
  for (int row = 0; row < 12; ++row) {
    options.optionsKeys += Keys({2, 4, 5, 3, 5});
    options.titleOptionsKeys += Keys({2, 3, 5, 4, 5});
  }
  WriteSeed(folder, "options", options.Bytes());

  // The screen mode switched in the camp (slot 0 saved first) and at the title.
  SlotsInput camp = page;
  camp.startPage = kDesktop16Bit;
  camp.optionsKeys = Keys({5, 4, 5});
  WriteSeed(folder, "switch-in-game", camp.Bytes());
  SlotsInput titleSwitch = page;
  titleSwitch.startPage = kDesktop16Bit;
  titleSwitch.titleOptionsKeys = Keys({4, 5});
  WriteSeed(folder, "switch-at-title", titleSwitch.Bytes());

  // The sliders by pointer: presses along the two volume rows.
  SlotsInput sliders = page;
  sliders.optionsKeys = Keys({5});
  for (int x = 100; x < 180; x += 8) {
    sliders.optionsKeys += Key(0, true, x, 130) + Key(6 | 0x10, true, x, 130);
    sliders.titleOptionsKeys += Key(0, true, x, 170) + Key(6 | 0x10, true, x, 170);
  }
  WriteSeed(folder, "sliders", sliders.Bytes());
}

}  // namespace

QRV_SEED_WRITER("save_slots", WriteSaveSlotsSeeds);
