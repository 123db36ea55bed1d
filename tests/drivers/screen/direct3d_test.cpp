// The screen library's 3-D path on the in-process routines of both layouts: the set-up with the
// real device and with devices that refuse a step, the view port, the scene bracket, the render
// states of a list and the line forms, all read back through the device observer.
#include "drivers/screen/direct3d.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/surface_store.h"
#include "host/device3d/device3d_observer.h"
#include "host/device3d/soft_device3d.h"
#include "tests/drivers/screen/screen_test_support.h"
#include "tests/support/device3d_fixture.h"

namespace {

using screentest::RecordingProc;
using Recorder = qrvtest::Device3DRecorder;
using Log = std::vector<std::string>;

// The device's eight states of the invisible triangle, after the dithering one.
const Log kTransparentScene = {"begin", "26=0", "9=1",  "22=1", "1=0",
                               "27=1",  "21=4", "19=5", "20=6", "draw 4 3 -1 -> 0",
                               "end"};

// The vertices are already transformed, so x and y are pixels of the screen. Depth 0.5 and 1.0 for
// the fourth member are the same for every vertex, which leaves position and colour as the only
// differences between two vertices.
D3DTLVERTEX SceneVertex(float x, float y, std::uint32_t colour) {
  return D3DTLVERTEX{x, y, 0.5F, 1.0F, colour, 0, 0.0F, 0.0F};
}

// Opens a screen with its 3-D path on before each test, so the bodies can use the device, the
// texture handles and the back buffer straight away. A Recorder made inside a test starts after
// this set-up, so its log holds just the calls that test caused.
template <class Layout>
class Direct3DPath : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs on a screen whose 3-D
  // path is off.
  void SetUp() override { ASSERT_TRUE(open_.Ready()); }
  PrimitiveList List(std::int32_t texture, std::int32_t src, std::int32_t dest,
                     std::uint32_t flags = 0) {
    // The list borrows the fixture's triangle_ by pointer and copies nothing, so it is valid as
    // long as the fixture lives. The 2 and the 1 after the flags come back in the log as "9=2" and
    // "22=1"; the 3 and the 0 are the vertex and index counts.
    return PrimitiveList{flags, 2, 1, texture, 3, 0, src, dest, triangle_, nullptr};
  }
  void FillBack(std::uint32_t seed) {
    std::vector<std::uint16_t> row(640);
    // The row buffer is refilled when x is 0 and then read for the rest of that row, so the
    // callback relies on PaintBack walking each row from its left edge. Adding y to the seed gives
    // each row its own contents.
    open_.PaintBack([&](int x, int y) {
      if (x == 0) screentest::FillCanary(row.data(), row.size(), seed + y);
      return row[x];
    });
  }
  std::vector<std::uint16_t> Pixels() { return open_.Pixels(); }

  // The order of these members matters: open_ is built from driver_, and screen_ is read from
  // open_, and members are initialised in the order they are declared.
  ScreenDriver driver_;
  qrvtest::Device3DScreen<Layout> open_{driver_};
  ScreenRecord* screen_ = open_.Record();
  D3DTLVERTEX triangle_[3] = {SceneVertex(10, 10, 0xFFFF0000), SceneVertex(60, 10, 0xFF00FF00),
                              SceneVertex(10, 60, 0xFF0000FF)};
};
TYPED_TEST_SUITE(Direct3DPath, screentest::Layouts, screentest::LayoutNames);

// Holds just the driver and opens no screen, because these tests call InitScreen themselves with
// their own arguments or after replacing the device factory. TearDown drops the messages the
// opened windows leave behind, so the next test does not see them.
template <class Layout>
class Direct3DSetup : public ::testing::Test {
 protected:
  void TearDown() override { screentest::DiscardMessages(); }
  ScreenDriver driver_ = screentest::InProcessDriver<Layout>();
};
TYPED_TEST_SUITE(Direct3DSetup, screentest::Layouts, screentest::LayoutNames);

// The path comes on when both arguments are true; with either one false the screen still opens,
// but without textures.
TYPED_TEST(Direct3DSetup, TheRequestAndHardwareDecide) {
  const struct {
    bool useHardware;
    bool enable3D;
    bool on;
  } rows[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.useHardware) + "," + std::to_string(row.enable3D));
    ScreenRecord* screen =
        this->driver_.InitScreen(0, 0, &RecordingProc, row.useHardware, row.enable3D);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(this->driver_.GetEnable3D(screen), row.on);
    // -1 and 4 lie just outside the valid texture numbers 0 to 3, and both give null even in the
    // row where 3-D is on.
    EXPECT_EQ(this->driver_.GetTexture(screen, -1), nullptr);
    EXPECT_EQ(this->driver_.GetTexture(screen, 4), nullptr);
    for (std::int32_t n = 0; n < 4; ++n) {
      SurfaceHandle* texture = this->driver_.GetTexture(screen, n);
      if (!row.on) {
        EXPECT_EQ(texture, nullptr) << n;
        continue;
      }
      ASSERT_NE(texture, nullptr) << n;
      // Zero is what a draw without a texture sets ("1=0" in the logs), so a usable texture needs
      // a handle other than 0.
      EXPECT_NE(screen->textureHandles[n], 0u);
      LockInfo lock{};
      ASSERT_TRUE(this->driver_.Lock(texture, &lock));
      EXPECT_EQ(lock.width, 256u);
      EXPECT_EQ(lock.height, 256u);
      this->driver_.Unlock(&lock);
      // GetTexture hands out a handle the caller has to give back. Each one is freed before
      // ExitScreen so that the live counts below can reach 0.
      this->driver_.FreeScreen(texture);
    }
    this->driver_.ExitScreen(screen);
    EXPECT_EQ(screen::LiveSurfaceCount(), 0);
    EXPECT_EQ(screen::LiveHandleCount(), 0);
  }
}

// texturesMade shows how far the set-up got before it stopped. A refused view port leaves 0
// textures, so that step comes before them; a missing A4R4G4B4 format leaves 2, so the third
// texture is the first to need it; a refused texture leaves the 1 surface that was already made.
TYPED_TEST(Direct3DSetup, EveryFailingStepTurnsThePathOff) {
  const struct {
    const char* name;
    bool noDevice;
    bool noArgb4444;
    bool refuseTextures;
    bool refuseViewport;
    int texturesMade;
  } rows[] = {
      {"no device", true, false, false, false, 0},
      {"view port refused", false, false, false, true, 0},
      {"no A4R4G4B4", false, true, false, false, 2},
      {"texture refused", false, false, true, false, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The replacement factory has to be in place before InitScreen asks for a device, and its
    // scope ends with the row, so the next row installs its own refusals.
    qrvtest::Device3DFactoryScope factory(qrvtest::RefusingFactory(
        {row.noDevice, row.noArgb4444, row.refuseTextures, row.refuseViewport}));
    ScreenRecord* screen = this->driver_.InitScreen(0, 0, &RecordingProc, true, true);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(this->driver_.GetEnable3D(screen));
    int made = 0;
    // With the path off GetTexture answers null for every number, even for a surface that exists.
    // The leftovers are therefore counted in the record itself.
    for (std::int32_t n = 0; n < 4; ++n) {
      EXPECT_EQ(this->driver_.GetTexture(screen, n), nullptr) << n;
      if (screen->textures[n] != nullptr) ++made;
    }
    // What was made stays until ExitScreen frees it.
    EXPECT_EQ(made, row.texturesMade);
    // A device that was created stays in the record after a later step fails, so a non-null device
    // does not mean that the path is on; GetEnable3D tells that.
    EXPECT_EQ(screen->device != nullptr, !row.noDevice);
    // Nothing reaches a device the path turned off.
    PrimitiveList list{0, 2, 1, -1, 0, 0, 2, 1, nullptr, nullptr};
    // The result is 0 although nothing is drawn, so 0 alone does not tell a caller that the device
    // was reached.
    EXPECT_EQ(this->driver_.DrawPrimitives(screen, &list), 0);
    this->driver_.ExitScreen(screen);
    EXPECT_EQ(screen::LiveSurfaceCount(), 0);
  }
}

// The first two formats match and differ just in an extra flag bit, 0x100 against 0x200, which
// shows that unrelated flags do not prevent a match and lets the comparison tell which one was
// taken. Each later format breaks one condition: 15 or 32 in place of 16, one of the two flags
// missing, a false first member, or one bit mask off, such as 0x001E for 0x001F.
TYPED_TEST(Direct3DSetup, TheLastMatchingFormatWins) {
  using host::kFormatAlphaPixels;
  using host::kFormatRgb;
  constexpr std::uint32_t kBoth = kFormatRgb | kFormatAlphaPixels;
  auto device = std::make_unique<qrvtest::RefusingDevice3D>();
  const host::TextureFormat first{true, kBoth | 0x100, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
  const host::TextureFormat last{true, kBoth | 0x200, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
  device->formats = {
      first,
      last,
      {true, kBoth, 15, 0x7C00, 0x03E0, 0x001F, 0x8000},
      {true, kBoth, 32, 0x7C00, 0x03E0, 0x001F, 0x8000},
      {true, kFormatRgb, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
      {true, kFormatAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
      {false, kBoth, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
      {true, kBoth, 16, 0x7C00, 0x03E0, 0x001E, 0x8000},
      {true, kBoth, 16, 0x7C00, 0x03E0, 0x001F, 0x4000},
  };
  // FindTextureFormat needs no more than a record with a device, so no screen is opened. The move
  // hands the device to the record and empties the local pointer, which is why the formats are
  // reached through record.device afterwards.
  ScreenRecord record;
  record.device = std::move(device);
  host::TextureFormat found;
  EXPECT_TRUE(screen::FindTextureFormat(&record, &found, 0x7C00, 0x03E0, 0x001F, 0x8000));
  EXPECT_EQ(found, last);
  // Only passed-over formats: none found.
  auto& formats = static_cast<qrvtest::RefusingDevice3D&>(*record.device).formats;
  formats.erase(formats.begin(), formats.begin() + 2);
  EXPECT_FALSE(screen::FindTextureFormat(&record, &found, 0x7C00, 0x03E0, 0x001F, 0x8000));
}

TYPED_TEST(Direct3DPath, TheViewPortIsStoredAndClipsTheDevice) {
  Recorder recorder;
  const RECT view{16, 16, 528, 336};
  EXPECT_TRUE(this->driver_.SetViewPort(this->screen_, &view));
  const auto& device = static_cast<const host::SoftDevice3D&>(*this->screen_->device);
  EXPECT_EQ(device.Viewport().left, 16);
  EXPECT_EQ(device.Viewport().top, 16);
  EXPECT_EQ(device.Viewport().right - device.Viewport().left, 512);
  EXPECT_EQ(device.Viewport().bottom - device.Viewport().top, 320);
  const RECT empty{40, 40, 40, 90};
  // The return value speaks for the device alone. A rectangle of width 0 is refused, yet the
  // record keeps it, as the next two lines show.
  EXPECT_FALSE(this->driver_.SetViewPort(this->screen_, &empty));
  EXPECT_EQ(this->screen_->viewRect.left, 40);
  EXPECT_EQ(this->screen_->viewRect.bottom, 90);
  EXPECT_EQ(recorder.log, (Log{"viewport 16,16,528,336 ok", "viewport 40,40,40,90 refused"}));
  // Without 3-D the rectangle is kept for the software paths.
  this->screen_->enable3D = false;
  // The result is false because no device took the rectangle, although viewRect did change from
  // 40,40,40,90 back to the first one.
  EXPECT_FALSE(this->driver_.SetViewPort(this->screen_, &view));
  EXPECT_EQ(this->screen_->viewRect.right, 528);
}

TYPED_TEST(Direct3DPath, EachFrameEndsWithOneScene) {
  Recorder recorder;
  // A frame without a 3-D draw: only the invisible triangle, and no pixel changes.
  this->FillBack(7);
  const std::vector<std::uint16_t> before = this->Pixels();
  // With no scene open, EndScene begins one itself, draws the invisible triangle and ends it, so a
  // frame without 3-D drawing still gives the device a complete scene.
  this->driver_.EndScene(this->screen_);
  EXPECT_EQ(recorder.log, kTransparentScene);
  // RGB555 has no bit 15: the device need not keep it.
  const std::uint16_t mask = std::is_same_v<TypeParam, screen::Rgb555> ? 0x7FFF : 0xFFFF;
  const std::vector<std::uint16_t> after = this->Pixels();
  ASSERT_EQ(after.size(), before.size());
  // Stops at the first changed pixel, which gives one message instead of one for each difference.
  // Index 1285, for example, is reported as 5,2, since 1285 = 2 * 640 + 5.
  for (std::size_t i = 0; i < after.size(); ++i) {
    if ((after[i] & mask) != (before[i] & mask)) {
      ADD_FAILURE() << "pixel " << i % 640 << "," << i / 640 << " " << before[i] << " -> "
                    << after[i];
      break;
    }
  }

  // Two lists open one scene; the first EndScene closes it, a second one runs its own.
  recorder.log.clear();
  PrimitiveList list = this->List(-1, 2, 1);
  this->driver_.DrawPrimitives(this->screen_, &list);
  this->driver_.DrawPrimitives(this->screen_, &list);
  this->driver_.EndScene(this->screen_);
  EXPECT_EQ(std::count(recorder.log.begin(), recorder.log.end(), "begin"), 1);
  // "26=0" belongs to the opening of the scene and not to a list, so two lists in one scene set it
  // once.
  EXPECT_EQ(std::count(recorder.log.begin(), recorder.log.end(), "26=0"), 1);
  EXPECT_EQ(recorder.log.front(), "begin");
  EXPECT_EQ(recorder.log[1], "26=0");
  EXPECT_EQ(recorder.log.back(), "end");
  recorder.log.clear();
  this->driver_.EndScene(this->screen_);
  EXPECT_EQ(recorder.log, kTransparentScene);
}

// The blend pair and flag 0 (the lowest bit of the flags) decide the blend row together. With the
// flag set, 5/2 becomes 5/6, while 2/2 is kept as it is. Without it, 2/1 turns blending off
// ("27=0"), but 5/6 still turns it on. State 21 is 4 with the 5/6 pair and 2 in the other rows.
TYPED_TEST(Direct3DPath, AListSetsItsStatesInOrderThenDrawsOnce) {
  ScreenRecord* screen = this->screen_;
  const std::uint32_t h0 = screen->textureHandles[0];
  const std::uint32_t h3 = screen->textureHandles[3];
  // The handles are given out during set-up, so the expected text is built from the record's
  // values and not from fixed numbers.
  const auto handle = [](std::uint32_t h) { return "1=" + std::to_string(h); };
  const struct {
    const char* name;
    PrimitiveList list;
    Log states;  // textures, then the blend row
  } rows[] = {
      {"additive wins over flag 0",
       this->List(-1, 2, 2, 1),
       {"1=0", "27=1", "21=2", "19=2", "20=2"}},
      {"flag 0 replaces 5/2", this->List(-1, 5, 2, 1), {"1=0", "27=1", "21=4", "19=5", "20=6"}},
      {"opaque", this->List(-1, 2, 1), {"1=0", "27=0", "21=2", "19=2", "20=1"}},
      {"texture 0", this->List(0, 2, 1), {handle(h0), "27=0", "21=2", "19=2", "20=1"}},
      {"texture 3", this->List(3, 5, 6), {handle(h3), "27=1", "21=4", "19=5", "20=6"}},
      {"texture 7 binds none", this->List(7, 2, 1), {"1=0", "27=0", "21=2", "19=2", "20=1"}},
  };
  // Makes sure that no scene is open, because "begin" and "26=0" are logged just for a list that
  // opens one. The EndScene at the bottom of the loop does the same for the next row.
  this->driver_.EndScene(screen);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Recorder recorder;
    PrimitiveList list = row.list;
    EXPECT_EQ(this->driver_.DrawPrimitives(screen, &list), 0);
    Log expected = {"begin", "26=0", "9=2", "22=1"};
    expected.insert(expected.end(), row.states.begin(), row.states.end());
    expected.insert(expected.end(), {"17=1", "18=1", "draw 4 3 -1 -> 0"});
    // Comparing the whole log checks the order and also that no state is set twice. The draw entry
    // reads primitive type, vertex count, index count (-1 without indices) and the device's
    // result.
    EXPECT_EQ(recorder.log, expected);
    this->driver_.EndScene(screen);
  }
}

TYPED_TEST(Direct3DPath, IndicesChooseTheIndexedDrawAndTheDeviceResultIsHandedBack) {
  Recorder recorder;
  D3DTLVERTEX quad[4] = {SceneVertex(10, 10, 0xFFFFFFFF), SceneVertex(50, 10, 0xFFFFFFFF),
                         SceneVertex(50, 50, 0xFFFFFFFF), SceneVertex(10, 50, 0xFFFFFFFF)};
  // Two triangles, 0-1-2 and 0-2-3, share the diagonal, so 4 vertices and 6 indices cover the
  // square.
  std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  PrimitiveList list{0, 1, 1, -1, 4, 6, 2, 1, quad, indices};
  EXPECT_EQ(this->driver_.DrawPrimitives(this->screen_, &list), 0);
  EXPECT_EQ(recorder.log.back(), "draw 4 4 6 -> 0");
  // A blend factor the device does not know: its error, unchanged.
  list.srcBlend = 11;
  list.destBlend = 1;
  EXPECT_EQ(this->driver_.DrawPrimitives(this->screen_, &list), host::kDeviceBadBlendFactor);
  // Without 3-D: 0 and the device sees nothing.
  this->driver_.EndScene(this->screen_);
  // The scene opened by the draws above is ended before the log is cleared; what is logged after
  // this point can come just from the calls made with 3-D off.
  recorder.log.clear();
  this->screen_->enable3D = false;
  EXPECT_EQ(this->driver_.DrawPrimitives(this->screen_, &list), 0);
  this->driver_.EndScene(this->screen_);
  EXPECT_TRUE(recorder.log.empty());
  this->screen_->enable3D = true;
}

// The refusal comes before the scene is opened: not even "begin" reaches the log. The line calls
// are judged by the log alone, since their results are not used here.
TYPED_TEST(Direct3DPath, ALockedBackBufferRefusesTheDraw) {
  Recorder recorder;
  SurfaceHandle* back = this->driver_.GetBack(this->screen_);
  LockInfo lock{};
  ASSERT_TRUE(this->driver_.Lock(back, &lock));
  PrimitiveList list = this->List(-1, 2, 1);
  EXPECT_NE(this->driver_.DrawPrimitives(this->screen_, &list), 0);
  this->driver_.DrawLines(this->screen_, &list, true);
  this->driver_.DrawConnectLines(this->screen_, &list, true);
  EXPECT_TRUE(recorder.log.empty());
  this->driver_.Unlock(&lock);
  this->driver_.FreeScreen(back);
}

TYPED_TEST(Direct3DPath, LinesTakeTheDeviceWithUse3D) {
  D3DTLVERTEX five[5] = {SceneVertex(10, 10, 0xFFFF0000), SceneVertex(100, 10, 0xFF0000FF),
                         SceneVertex(10, 20, 0xFFFF0000), SceneVertex(100, 20, 0xFF0000FF),
                         SceneVertex(10, 30, 0xFFFF0000)};
  // Flag 0 is set, so the 2/1 pair has to reach the device as 5/6 for lines as well.
  PrimitiveList list{1, 2, 1, -1, 5, 0, 2, 1, five, nullptr};
  const Log states = {"9=2", "22=1", "1=0", "27=1", "21=4", "19=5", "20=6", "17=1", "18=1"};
  for (const bool strip : {false, true}) {
    SCOPED_TRACE(strip);
    // Closes the scene left open by the previous round before the new recorder starts, so both
    // rounds log a "begin".
    this->driver_.EndScene(this->screen_);
    Recorder recorder;
    if (strip) {
      this->driver_.DrawConnectLines(this->screen_, &list, true);
    } else {
      this->driver_.DrawLines(this->screen_, &list, true);
    }
    Log expected = {"begin", "26=0"};
    expected.insert(expected.end(), states.begin(), states.end());
    // Separate lines are primitive type 2 and connected ones type 3. All five vertices are passed
    // on in both forms, even though five do not divide into pairs.
    expected.push_back(strip ? "draw 3 5 -1 -> 0" : "draw 2 5 -1 -> 0");
    EXPECT_EQ(recorder.log, expected);
    // use3D false takes the software form.
    recorder.log.clear();
    this->driver_.DrawLines(this->screen_, &list, false);
    EXPECT_TRUE(recorder.log.empty());
  }
}

TYPED_TEST(Direct3DPath, ALineOfTwoColoursIsShadedOnTheDeviceOnly) {
  // Red to blue along row 40 (device) and row 80 (software), opaque.
  D3DTLVERTEX device[2] = {SceneVertex(100, 40, 0xFFFF0000), SceneVertex(300, 40, 0xFF0000FF)};
  D3DTLVERTEX software[2] = {SceneVertex(100, 80, 0xFFFF0000), SceneVertex(300, 80, 0xFF0000FF)};
  PrimitiveList list{0, 2, 1, -1, 2, 0, 2, 1, device, nullptr};
  this->driver_.DrawLines(this->screen_, &list, true);
  list.vertices = software;
  this->driver_.DrawLines(this->screen_, &list, false);
  this->driver_.EndScene(this->screen_);
  const std::vector<std::uint16_t> pixels = this->Pixels();
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 640 + x]; };
  // The software line has one colour from end to end. Column 290 is read instead of 300 so that
  // the check does not depend on whether the end pixel is drawn.
  EXPECT_EQ(at(100, 80), at(290, 80));
  EXPECT_NE(at(100, 40), at(290, 40));
  // The far end is blue-er than the start on the device.
  const int blueBits = 0x1F;
  // Blue is the low five bits in both RGB565 and RGB555, so one mask serves both layouts. Column
  // 290 is 190/200 of the way along, where blue should be near 0.95 * 31, about 29, against about
  // 0 at the start.
  EXPECT_GT(at(290, 40) & blueBits, at(100, 40) & blueBits);
}

TYPED_TEST(Direct3DPath, RestoreTextureRenewsHandlesAfterALoss) {
  ScreenRecord* screen = this->screen_;
  std::uint32_t before[4];
  for (int i = 0; i < 4; ++i) before[i] = screen->textureHandles[i];
  // The list names texture 2 by its number, not by its handle. DrawPrimitives looks the handle up
  // for each draw, so the same list works again once the handles are renewed.
  PrimitiveList list = this->List(2, 2, 1);
  EXPECT_EQ(this->driver_.DrawPrimitives(screen, &list), 0);
  screen::SimulateDisplayChange(screen);
  // The stale handle draws nothing and says so, until RestoreTexture.
  EXPECT_EQ(this->driver_.DrawPrimitives(screen, &list), host::kDeviceTextureLost);
  this->driver_.RestoreTexture(screen);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(screen->textureHandles[i], 0u);
    // A renewed handle has to differ from the old one, or this test could not tell a restored
    // texture from one that was left alone.
    EXPECT_NE(screen->textureHandles[i], before[i]);
  }
  EXPECT_EQ(this->driver_.DrawPrimitives(screen, &list), 0);
  this->driver_.EndScene(screen);
}

TYPED_TEST(Direct3DSetup, RestoreTextureWithoutTexturesChangesNothing) {
  ScreenRecord* screen = this->driver_.InitScreen(0, 0, &RecordingProc, true, false);
  ASSERT_NE(screen, nullptr);
  // 77 is a marker in a slot that has no texture. If RestoreTexture wrote handles for missing
  // textures, even a 0, the marker would be gone.
  screen->textureHandles[1] = 77;
  this->driver_.RestoreTexture(screen);
  EXPECT_EQ(screen->textureHandles[1], 77u);
  this->driver_.ExitScreen(screen);
}

}  // namespace
