// The camp-menu screen: the background captured from the view with the captions, the menu run
// modally in mode 3, and what each result does afterwards; a load that fails leaves the field
// as it stood. Then the captions' rules and the screen as the player sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/input/input_state.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/core/state/pass_state.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "game/menus/camp/camp_menu.h"
#include "game/menus/camp/camp_messages.h"
#include "game/menus/camp/chapter_captions.h"
#include "game/menus/camp_menu_request.h"
#include "game/menus/notice_window.h"
#include "host/text.h"
#include "tests/game/core/graphics/graphics_fixture.h"
#include "tests/game/core/save_fixture.h"
#include "tests/game/menus/camp/camp_frame_fixture.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/fake_glyph_source.h"
#include "tools/data_tables/table_archive.h"
#include "tools/data_tables/table_writers.h"
#include "tools/window_resources/camp_pictures.h"

namespace campframetest {
namespace {

using worldtest::Calls;
using worldtest::Log;
using worldtest::Num;

using menutest::kKeyDecide;

// The game of the screen tests: the screen runs for real; the world map and the fade out are
// recorded, and a scene reset (a load) leaves recording doubles of the loader and map in place of
// the field's own.
class CampScreenGame final : public worldtest::TestGame {
 public:
  // The screen itself, not the recorder of the frame tests.
  void RunSystemMenu() override { Game::RunSystemMenu(); }
  void RunWorldMapScreen() override { Log().Add("RunWorldMapScreen"); }
  void TransitionOut(std::int32_t kind, std::int32_t colour, std::int32_t rate,
                     std::int32_t cursor) override {
    Log().Add("TransitionOut " + Num(kind) + "," + Num(colour) + "," + Num(rate) + "," +
              Num(cursor));
  }
  void ResetScene() override {
    TestGame::ResetScene();
    sceneData = &sceneData_;
    scene = &map_;
  }

  worldtest::RecordingSceneData sceneData_;
  worldtest::RecordingMap map_;
};

// The open camp menu's slot, -1 without one.
std::int32_t CampMenuSlot(const WindowManager& manager) {
  for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
    if (dynamic_cast<CampMenu*>(manager.WindowAt(slot)) != nullptr &&
        manager.slots[slot].closing == 0) {
      return slot;
    }
  }
  return -1;
}

// ---- The screen on the recording game ----------------------------------------------------

class SystemMenuTest : public ::testing::Test {
 protected:
  SystemMenuTest() {
    game_.SetMode(kModeField);
    if (game_.statusPanel != nullptr) game_.statusPanel = &panel_;
    if (game_.scriptEngine != nullptr) game_.scriptEngine = &engine_;
    if (game_.sceneData != nullptr) game_.sceneData = &game_.sceneData_;
    game_.scene = &game_.map_;
    manager_ = game_.windowManager;
    WindowManager::SetInstance(manager_);
    manager_->SetFrameServices(&frame_);
    GameState& state = *game_.state;
    state.Party.Who[0] = 0;
    state.Party.Who[1] = 1;
    state.Party.Who[2] = Party::kEmptySlot;
    state.Party.Who[3] = Party::kEmptySlot;
    state.Inventory.Add(1, 2, true);
    state.BGMNo = 3;
    state.Dalm = 77;
    state.PartNo = 1;
    state.TownNo = 0;
    state.RootSelect = 5;
    CampMenuEntryMask = -1;
    CampMenuStartPage = -1;
    ReturnToTitle = false;
    Input.pressed = Input.released = Input.held = 0;
    Input.mouse = DIMOUSESTATE{};
    Input.pointer = POINT{600, 20};
    Input.steerWithoutButton = true;
    Settings.SaveNumber = 9;
    // The fake screen's drawing the windows need, quiet but for the captions' glyphs.
    ScreenTable.Blt = [](SurfaceHandle*, std::int32_t, std::int32_t, SurfaceHandle*, const RECT*) {
      return true;
    };
    ScreenTable.DrawLines = [](ScreenRecord*, const PrimitiveList*, bool) {};
    ScreenTable.DarkenBitmap = [](LockInfo*, std::int32_t, std::int32_t, const LockInfo*,
                                  const RECT*, std::int32_t) {};
    ScreenTable.DrawFont = [](LockInfo*, std::int32_t x, std::int32_t y, std::int32_t size,
                              const SpriteChip*, const std::uint8_t*) {
      Log().Add("DrawFont " + Num(x) + "," + Num(y) + " " + Num(size));
    };
    Log().Clear();
  }
  ~SystemMenuTest() override {
    Input.pressed = Input.released = 0;
    Input.steerWithoutButton = false;
    ReturnToTitle = false;
  }

  // Runs the screen; in its second frame the open menu gets `message` from its options page
  // (18 closes it from nowhere). `during` runs in the first frame.
  void RunScreen(std::int32_t message, std::function<void()> during = nullptr) {
    frame_.onFrame = [this, message, during](int n) {
      if (n == 1) {
        modeDuring_ = static_cast<std::int32_t>(game_.mode);
        backgroundDuring_ = manager_->backgroundMode;
        if (during) during();
      }
      // Later frames belong to a notice: the decide key every other frame closes it.
      if (n > 2) {
        Input.pressed = n % 2 == 0 ? kKeyDecide : 0;
        if (n == 3) noticeShown_ = NoticeOpen();
      }
      if (n != 2) return;
      const std::int32_t slot = CampMenuSlot(*manager_);
      ASSERT_GE(slot, 0);
      auto* menu = static_cast<CampMenu*>(manager_->WindowAt(slot));
      if (message == kCampCloseAll) {
        manager_->SendMessage(-1, -1, message, 0);
      } else {
        manager_->SendMessage(menu->pages[5], slot, message, 0);
      }
    };
    game_.RunSystemMenu();
  }
  bool NoticeOpen() const {
    for (std::int32_t slot = 0; slot < kWindowSlots; ++slot) {
      if (dynamic_cast<NoticeWindow*>(manager_->WindowAt(slot)) != nullptr) return true;
    }
    return false;
  }
  // The calls of the screen itself, in order.
  static Calls ScreenCalls() {
    return worldtest::Logged({"Lock back", "Unlock back", "TransitionIn", "TransitionOut",
                              "map ResetCaches", "RunWorldMapScreen", "FadeOut", "Play",
                              "ResetScene"});
  }

  worldtest::WorldGlobals globals_ = worldtest::WorldGlobals::OverGameEntries(CampPictureEntries());
  worldtest::RecordingPanel panel_;
  worldtest::RecordingEngine engine_;
  CampScreenGame game_;
  menutest::TestGlyphs glyphs_{0x7FFF};
  menutest::FakeFrame frame_;
  WindowManager* manager_ = nullptr;
  std::int32_t modeDuring_ = -1;
  bool backgroundDuring_ = false;
  bool noticeShown_ = false;
};

const Calls kCapture = {"Lock back", "Unlock back", "TransitionIn 8,0,30,24,2"};
const Calls kBackToField = {"map ResetCaches", "TransitionIn 8,0,30,24,2"};

Calls Join(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(SystemMenuTest, ClosedTheMenuGoesBackToTheFieldAsItStood) {
  void* const bottom = ArenaAlloc(0);
  RunScreen(kCampCloseAll);
  EXPECT_EQ(modeDuring_, kModeCampMenu);
  EXPECT_TRUE(backgroundDuring_);
  EXPECT_EQ(ScreenCalls(), Join(kCapture, kBackToField));
  // The background is the view with the camp picture over it, then the three captions.
  const Calls drawn = worldtest::Logged({"DrawBitmap null", "DrawFont"});
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn[0], "DrawBitmap null 0,0 640x480 16,16,640,480");
  EXPECT_EQ(drawn[1], "DrawBitmap null 0,0 640x480 0,0,624,464");
  EXPECT_TRUE(drawn[2].starts_with("DrawFont ")) << drawn[2];
  EXPECT_EQ(game_.mode, kModeField);
  EXPECT_FALSE(manager_->backgroundMode);
  EXPECT_EQ(game_.map_.viewSurface, ScreenHandles.view);
  EXPECT_EQ(ArenaAlloc(0), bottom);
  EXPECT_EQ(manager_->modalCount, 0);
  EXPECT_EQ(manager_->OpenWindowCount(), 0);
}

TEST_F(SystemMenuTest, MusicChangedMeanwhileFadesAndPlaysTheNewTrack) {
  RunScreen(kCampCloseAll, [this] { game_.state->BGMNo = 7; });
  EXPECT_EQ(ScreenCalls(), Join(kCapture, {"FadeOut object 1000 1", "map ResetCaches",
                                           "TransitionIn 8,0,30,24,2", worldtest::PlayLooped(7)}));
}

TEST_F(SystemMenuTest, TheWorldMapItemOpensTheWorldMapAndNothingElse) {
  RunScreen(kCampShowWorldMap);
  EXPECT_EQ(ScreenCalls(), Join(kCapture, {"RunWorldMapScreen"}));
}

TEST_F(SystemMenuTest, RestRecoversEveryMemberBehindAFade) {
  for (CharacterStatus& status : game_.state->Party.CharacterStatus) {
    status.MaxHP = 90;
    status.MaxMP = 40;
    status.HP = 3;
    status.MP = 0;
  }
  RunScreen(kCampRest);
  EXPECT_EQ(ScreenCalls(), Join(kCapture, Join({"TransitionOut 8,0,20,-1"}, kBackToField)));
  for (int c = 0; c < kCharacterCount; ++c) {
    SCOPED_TRACE("character " + std::to_string(c));
    const CharacterStatus& status = game_.state->Party.CharacterStatus[c];
    const bool member = c < 2;
    EXPECT_EQ(status.HP, member ? 90 : 3);
    EXPECT_EQ(status.MP, member ? 40 : 0);
  }
}

TEST_F(SystemMenuTest, ReturnToTheTitleReturnsAtOnce) {
  RunScreen(kCampReturnToTitle);
  EXPECT_EQ(ScreenCalls(), kCapture);
  EXPECT_TRUE(ReturnToTitle);
  EXPECT_EQ(game_.mode, kModeCampMenu);
}

TEST_F(SystemMenuTest, ALoadMakesTheSlotTheLiveGame) {
  GameState* saved = AllocTempState();
  saved->Clear();
  saved->Dalm = 500;
  saved->BGMNo = 12;
  WriteSaveFile(Settings.SaveNumber, *saved);
  RunScreen(kCampLoadSlot);
  EXPECT_EQ(ScreenCalls(), Join(kCapture, {"FadeOut object 1000 1", "ResetScene", "map ResetCaches",
                                           "TransitionIn 8,1,20,-1,1", worldtest::PlayLooped(12)}));
  EXPECT_EQ(game_.mode, kModeField);
  EXPECT_EQ(game_.state->Dalm, 500);
  EXPECT_FALSE(Input.steerWithoutButton);
  EXPECT_FALSE(noticeShown_);
  FreeTempState(saved);
}

// A slot damaged after the page tried it: the notice, then the field as it stood.
TEST_F(SystemMenuTest, ADamagedSlotShowsTheNoticeAndKeepsTheField) {
  std::ofstream(*SaveFileName(Settings.SaveNumber), std::ios::binary) << "QRVC 1 \"\"\n\nX";
  GameState* before = AllocTempState();
  CopyState(*before, *game_.state);
  void* const bottom = ArenaAlloc(0);
  Map* const scene = game_.scene;
  RunScreen(kCampLoadSlot);
  EXPECT_TRUE(noticeShown_);
  EXPECT_EQ(game_.mode, kModeField);
  EXPECT_EQ(game_.scene, scene);
  EXPECT_TRUE(qrvtest::SameState(*game_.state, *before));
  EXPECT_TRUE(Input.steerWithoutButton);
  // The notice takes its own backdrop from the back surface.
  EXPECT_EQ(ScreenCalls(), Join(kCapture, Join({"Lock back", "Unlock back"}, kBackToField)));
  EXPECT_EQ(ArenaAlloc(0), bottom);
  EXPECT_EQ(manager_->OpenWindowCount(), 0);
  FreeTempState(before);
}

// The status panel's load button: the save/load page alone and focused from the first frame;
// afterwards the row mask and the row are the player's again and the request is over.
TEST_F(SystemMenuTest, APanelButtonOpensTheSaveLoadPageAlone) {
  CampMenuEntryMask = 0b101;
  game_.state->RootSelect = 2;
  game_.menuPageRequest[1] = true;
  std::vector<std::int32_t> seen;
  frame_.onFrame = [&](int n) {
    const std::int32_t slot = CampMenuSlot(*manager_);
    ASSERT_GE(slot, 0);
    const auto* menu = static_cast<const CampMenu*>(manager_->WindowAt(slot));
    // The page's slot list has the focus.
    const Window* focused = manager_->WindowAt(manager_->focus);
    const bool inPage = focused != nullptr && focused->parent == menu->pages[4];
    seen.insert(seen.end(), {inPage ? 1 : 0, CampMenuEntryMask, game_.state->RootSelect,
                             CampMenuStartPage, menu->shownRow});
    if (n == 3) manager_->SendMessage(-1, -1, kCampCloseAll, 0);
  };
  game_.UpdateWindows();
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 16, 4, 1, 4, 1, 16, 4, 1, 4, 1, 16, 4, 1, 4}));
  EXPECT_EQ(CampMenuEntryMask, 0b101);
  EXPECT_EQ(game_.state->RootSelect, 2);
  EXPECT_EQ(CampMenuStartPage, -1);
}

TEST_F(SystemMenuTest, ABackSurfaceThatDoesNotLockLeavesAClearedBackground) {
  ScreenTable.Lock = [](SurfaceHandle* handle, LockInfo* out) {
    Log().Add("Lock refused");
    *out = LockInfo{handle, 0, 0, 0, nullptr};
    return handle != ScreenHandles.back;
  };
  manager_->backgroundPicture.pixels[0] = 0x1234;
  std::uint16_t during = 0xFFFF;
  RunScreen(kCampCloseAll, [&] { during = manager_->backgroundPicture.pixels[0]; });
  EXPECT_EQ(during, 0);
  EXPECT_EQ(game_.mode, kModeField);
}

}  // namespace
}  // namespace campframetest

namespace campframetest {
namespace {

// ---- Captions ----------------------------------------------------------------------------

// The sample entries with place 0's name filling all 16 bytes of its record, no terminator.
std::map<FileId, qrvtools::ArchiveEntry> LongPlaceNameEntries() {
  std::map<FileId, qrvtools::ArchiveEntry> entries = CampEntries();
  qrvtools::TableSet tables = qrvtools::SampleTables();
  const std::string name = "ABCDEFGHIJKLMNOP";
  tables.places.replace(6, name.size(), name);
  // Place 1: fifteen letters and the first byte of a two-byte character.
  const std::string cut = "ABCDEFGHIJKLMNO\xB5";
  tables.places.replace(24 + 6, cut.size(), cut);
  qrvtools::AddTableEntries(entries, tables);
  return entries;
}

template <class Layout>
class CaptionPixels : public menutest::PixelMenuTest<Layout> {
 protected:
  CaptionPixels() { WindowManager::SetInstance(this->manager); }

  // Whether any pixel of rows top .. bottom - 1 is inked; the inked columns' extent.
  struct Band {
    bool inked = false;
    std::int32_t left = INT32_MAX;
    std::int32_t right = INT32_MIN;
  };
  static Band Ink(const Bitmap& picture, std::int32_t top, std::int32_t bottom) {
    Band band;
    for (std::int32_t y = top; y < bottom; ++y) {
      for (std::int32_t x = 0; x < picture.width; ++x) {
        if (picture.pixels[y * picture.width + x] == 0) continue;
        band.inked = true;
        band.left = std::min(band.left, x);
        band.right = std::max(band.right, x + 1);
      }
    }
    return band;
  }
  Bitmap Captions(std::int32_t part, std::int32_t place) {
    Bitmap picture;
    picture.Create(640, 480, false);
    picture.Clear();
    LockInfo desc;
    picture.GetDesc(&desc);
    DrawCampCaptions(&desc, part, place);
    return picture;
  }

  CampArchives archives_{LongPlaceNameEntries()};
  worldtest::TestGame game_;
  menutest::TestGlyphs glyphs_{0x7FFF};
};

TYPED_TEST_SUITE(CaptionPixels, graphicstest::Layouts, graphicstest::LayoutNames);

// Values from a saved game that name no chapter or no place draw no caption.
TYPED_TEST(CaptionPixels, OnlyChaptersAndPlacesTheTablesHaveAreDrawn) {
  const std::int32_t rows = DataTables::Current()->PlaceRowCount();
  ASSERT_GT(rows, 1);
  const struct {
    std::int32_t part;
    std::int32_t place;
    bool chapter;
    bool placeShown;
  } cases[] = {
      {0, 0, true, true},    {4, rows - 1, true, true},       {-1, 1, false, true},
      {5, -1, false, false}, {INT32_MIN, rows, false, false}, {2, INT32_MAX, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("part " + std::to_string(c.part) + " place " + std::to_string(c.place));
    const Bitmap picture = this->Captions(c.part, c.place);
    EXPECT_EQ(this->Ink(picture, 24, 40).inked, c.chapter);
    EXPECT_EQ(this->Ink(picture, 44, 62).inked, c.chapter);
    EXPECT_EQ(this->Ink(picture, 72, 88).inked, c.placeShown);
    EXPECT_FALSE(this->Ink(picture, 88, 480).inked);
    EXPECT_EQ(Font.fontSize, 16);
  }
}

TYPED_TEST(CaptionPixels, CaptionsAreCentredInTheLeftColumn) {
  const Bitmap picture = this->Captions(3, 1);
  // Six bytes at size 14 are 42 pixels wide, four at size 16 are 32.
  const auto label = this->Ink(picture, 24, 40);
  EXPECT_EQ(label.left, (16 + 192 - 42) / 2);
  EXPECT_LE(label.right, (16 + 192 + 42) / 2);
  const auto title = this->Ink(picture, 44, 62);
  EXPECT_EQ(title.left, (16 + 192 - 32) / 2);
  EXPECT_LE(title.right, (16 + 192 + 32) / 2);
}

// A name that fills its 16 bytes ends there, not in the record's next field.
TYPED_TEST(CaptionPixels, APlaceNameIsCutAtSixteenBytes) {
  const Bitmap picture = this->Captions(0, 0);
  const auto place = this->Ink(picture, 72, 88);
  // Two tildes and 16 bytes: 20 bytes at size 14.
  EXPECT_EQ(place.left, (16 + 192 - 140) / 2);
  EXPECT_LE(place.right, (16 + 192 + 140) / 2);
  // A two-byte character cut by the record's end is left out whole: 19 bytes.
  const auto cut = this->Ink(this->Captions(0, 1), 72, 88);
  EXPECT_EQ(cut.left, (16 + 192 - 133) / 2);
}

// Every constant text of the captions is its Unicode text in GBK.
TEST(CampCaptionTexts, EveryTextIsItsUnicodeTextInGbk) {
  const struct {
    const char* bytes;
    const char* utf8;
  } texts[] = {
      {kChapterCaptions[0], "第一章"}, {kChapterCaptions[1], "第二章"},
      {kChapterCaptions[2], "第三章"}, {kChapterCaptions[3], "第四章"},
      {kChapterCaptions[4], "第五章"}, {kChapterCaptions[5], "启程"},
      {kChapterCaptions[6], "森林"},   {kChapterCaptions[7], "港口"},
      {kChapterCaptions[8], "风暴"},   {kChapterCaptions[9], "终章"},
      {kPlaceCaptionFormat, "～%s～"},
  };
  for (const auto& text : texts) {
    EXPECT_EQ(std::string(text.bytes), host::FromUtf8(text.utf8, host::TextEncoding::kGbk))
        << text.utf8;
  }
}

// ---- The screen as the player sees it ----------------------------------------------------

template <class Layout>
class CampScreenPixels : public menutest::PixelMenuTest<Layout> {
 protected:
  CampScreenPixels() {
    game_.windowManager = this->manager;
    WindowManager::SetInstance(this->manager);
    GameState& state = *game_.state;
    state.Party.Who[0] = 0;
    state.Party.Who[1] = 1;
    state.Party.Who[2] = 2;
    state.Party.Who[3] = Party::kEmptySlot;
    state.Inventory.Add(1, 1, true);
    state.PartNo = 1;
    state.TownNo = 0;
    // The options row: the options page is shown beside the menu.
    state.RootSelect = 5;
    CampMenuEntryMask = 0b101111;  // the save/load row locked
    CampMenuStartPage = -1;
    Input.pressed = Input.released = Input.held = 0;
    Input.mouse = DIMOUSESTATE{};
    Input.mouseMode = false;
    Input.pointer = POINT{600, 460};
    PaintScene();
  }
  ~CampScreenPixels() override { CampMenuEntryMask = -1; }

  // Bands of colour on the back surface: the view the background is captured from.
  static void PaintScene() {
    LockInfo lock{};
    ASSERT_TRUE(ScreenTable.Lock(ScreenHandles.back, &lock));
    for (std::uint32_t y = 0; y < lock.height; ++y) {
      for (std::uint32_t x = 0; x < lock.width; ++x) {
        const std::uint16_t red = static_cast<std::uint16_t>((x / 40) % 2 ? 24 : 8);
        const std::uint16_t blue = static_cast<std::uint16_t>((y / 30) % 2 ? 20 : 6);
        const std::uint16_t green = static_cast<std::uint16_t>(x * 31 / lock.width);
        lock.bits[y * lock.pitch + x] = static_cast<std::uint16_t>(
            menutest::PixelMenuTest<Layout>::kRgb565 ? red << 11 | green << 6 | blue
                                                     : red << 10 | green << 5 | blue);
      }
    }
    ScreenTable.Unlock(&lock);
  }

  CampScreenGame game_;
  menutest::TestGlyphs glyphs_{menutest::PixelMenuTest<Layout>::kRgb565 ? std::uint16_t{0xFFE0}
                                                                        : std::uint16_t{0x7FE0}};
};

TYPED_TEST_SUITE(CampScreenPixels, graphicstest::Layouts, graphicstest::LayoutNames);

TYPED_TEST(CampScreenPixels, TheMenuOverTheCapturedViewWithItsCaptions) {
  const auto at = [](std::int32_t row) {
    return menutest::PixelMenuTest<TypeParam>::BackPixel(16 + 100, 16 + 112 + 32 * row + 16);
  };
  bool matched = false;
  std::vector<std::uint16_t> rows;
  this->frame.onFrame = [&](int n) {
    if (n != 2) return;
    matched = this->BackMatches("camp_screen", RECT{16, 16, 528, 336});
    for (std::int32_t row = 3; row < 6; ++row) rows.push_back(at(row));
    this->manager->SendMessage(-1, -1, kCampCloseAll, 0);
  };
  this->game_.RunSystemMenu();
  EXPECT_TRUE(matched);
  if (this->kRgb565) return;
  // In RGB555 the pictures' own colours: the options row shown highlighted, the save/load row
  // locked and darkened, the others normal.
  const auto colour = [](FileId file, std::int32_t row) {
    return qrvtools::CampPictureColour(file, 100 - 32, 32 * row + 16);
  };
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], colour(qrvtools::kCampMenuPicture, 3));
  EXPECT_EQ(rows[1], colour(qrvtools::kCampMenuPicture, 4) >> 1 & 0x3DEF);
  EXPECT_EQ(rows[2], colour(qrvtools::kCampMenuHighlight, 5));
  EXPECT_NE(rows[2], colour(qrvtools::kCampMenuPicture, 5));
}

}  // namespace
}  // namespace campframetest
