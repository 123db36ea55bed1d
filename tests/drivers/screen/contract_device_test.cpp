// The 3-D path through each built screen library: the set-up request, devices that refuse a step,
// lists drawn through the device, and the full-screen page exchange. The device library is
// shared: the loaded screen libraries and this program hold one copy of it, so the factory and
// the observer this program installs are the ones the libraries' device calls go through.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "host/device3d/device3d_observer.h"
#include "host/device3d/soft_device3d.h"
#include "host/library.h"
#include "tests/drivers/screen/contract_libraries.h"
#include "tests/drivers/screen/screen_test_support.h"
#include "tests/support/device3d_cases.h"
#include "tests/support/device3d_model.h"

// Unity builds put this file beside the in-process tests: its helpers keep their own namespace.
namespace {
namespace device_contract {

using screentest::BuiltLibraries;
using screentest::LibraryPath;
using screentest::RecordingProc;

// A screen library opened and bound by name.
class BoundLibrary {
 public:
  // A constructor cannot use the fatal asserts, so a failure is recorded here and the test must
  // check Bound() before it calls through d. Binding succeeded when BindScreenDriver returns null.
  explicit BoundLibrary(const std::string& name) {
    EXPECT_TRUE(library_.Open(LibraryPath(name))) << library_.Error();
    bound_ =
        BindScreenDriver(d, [&](const char* entry) { return library_.Symbol(entry); }) == nullptr;
  }
  bool Bound() const { return bound_; }

  // The entries point into library_, so they may be called only while this object lives.
  ScreenDriver d;

 private:
  host::Library library_;
  bool bound_ = false;
};

// What the device was asked: the states in order, the view ports and one line per draw.
class DeviceCalls : public host::Device3DObserver {
 public:
  // Installing returns the observer that was there before, which the destructor puts back; objects
  // of this class must therefore end in the reverse order of their creation. previous_ is declared
  // last, so the vectors exist before the first report can arrive.
  DeviceCalls() : previous_(host::SetDevice3DObserver(this)) {}
  ~DeviceCalls() override { host::SetDevice3DObserver(previous_); }
  // The order is kept because the states are replayed into the model later, where a later value
  // replaces an earlier one.
  void OnRenderState(std::uint32_t state, std::uint32_t value) override {
    states.emplace_back(state, value);
  }
  // Recorded as text, for example "0,0,640,480 ok", so that a failed comparison can be read
  // directly.
  void OnViewport(const host::DeviceRect& r, bool accepted) override {
    viewports.push_back(std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                        std::to_string(r.right) + "," + std::to_string(r.bottom) +
                        (accepted ? " ok" : " refused"));
  }
  // The text is type, vertex count, index count and result. A draw without an index list reports
  // -1 as its index count.
  void OnDraw(host::PrimitiveType type, std::int32_t vertices, std::int32_t indices,
              host::DeviceResult result) override {
    draws.push_back(std::to_string(static_cast<int>(type)) + " " + std::to_string(vertices) + " " +
                    std::to_string(indices) + " -> " + std::to_string(result));
  }
  void Clear() {
    states.clear();
    viewports.clear();
    draws.clear();
  }

  std::vector<std::pair<std::uint32_t, std::uint32_t>> states;
  std::vector<std::string> viewports;
  std::vector<std::string> draws;

 private:
  host::Device3DObserver* previous_;
};

class FactoryScope {
 public:
  // Setting a factory hands back the one it replaces. It is kept here and restored at the end of
  // the scope, so an injected device does not leak into later tests.
  explicit FactoryScope(host::Device3DFactory factory)
      : previous_(host::SetDevice3DFactoryForTests(std::move(factory))) {}
  ~FactoryScope() { host::SetDevice3DFactoryForTests(previous_); }
  // A copy would restore the previous factory a second time, perhaps over one installed since.
  FactoryScope(const FactoryScope&) = delete;
  FactoryScope& operator=(const FactoryScope&) = delete;

 private:
  host::Device3DFactory previous_;
};

// How often the injected devices were made, gave a texture and were freed.
struct DeviceCounts {
  // Kept outside the device, because freed is read after the device is gone.
  int made = 0;
  int textures = 0;
  int freed = 0;
};

// A device that refuses one step of the set-up and counts what it did.
struct Refusing : host::SoftDevice3D {
  // The counts are held by reference and written again by the destructor, so they must outlive the
  // device.
  explicit Refusing(DeviceCounts& counts) : counts(counts) { ++counts.made; }
  ~Refusing() override { ++counts.freed; }
  std::vector<host::TextureFormat> TextureFormats() const override {
    // The device still offers a texture format, just not A4R4G4B4, so set-up can get part of the
    // way before it fails.
    if (noArgb4444) return {Argb1555()};
    return SoftDevice3D::TextureFormats();
  }
  host::TextureSlot* CreateTexture(const host::TextureFormat& f, std::uint16_t* t) override {
    // Returns before counting, so textures holds the requests that were passed on and not those
    // refused.
    if (refuseTextures) return nullptr;
    ++counts.textures;
    return SoftDevice3D::CreateTexture(f, t);
  }
  bool SetViewport(const host::DeviceRect& rect) override {
    // A refusal stops here: the base device is not called and keeps its view port.
    return !refuseViewport && SoftDevice3D::SetViewport(rect);
  }

  DeviceCounts& counts;
  bool noArgb4444 = false;
  bool refuseTextures = false;
  bool refuseViewport = false;
};

// Takes over the handle and frees it whether or not the lock succeeds, so the caller must not use
// or free it afterwards. The result is empty when the lock fails.
std::vector<std::uint16_t> ReadSurface(const ScreenDriver& d, SurfaceHandle* handle) {
  LockInfo lock{};
  std::vector<std::uint16_t> pixels;
  if (d.Lock(handle, &lock)) {
    pixels = screentest::ReadPixels(lock);
    d.Unlock(&lock);
  }
  d.FreeScreen(handle);
  return pixels;
}

// GetBack hands out a handle that must be freed, and ReadSurface does that.
std::vector<std::uint16_t> ReadBack(const ScreenDriver& d, ScreenRecord* screen) {
  return ReadSurface(d, d.GetBack(screen));
}

// Writes a 640-wide image into the back surface.
void WriteBack(const ScreenDriver& d, ScreenRecord* screen,
               const std::vector<std::uint16_t>& from) {
  SurfaceHandle* back = d.GetBack(screen);
  LockInfo lock{};
  ASSERT_TRUE(d.Lock(back, &lock));
  // Rows are 640 pixels apart in the image but lock.pitch apart in the surface, so they are copied
  // one at a time.
  for (std::uint32_t y = 0; y < lock.height; ++y) {
    std::copy_n(from.data() + static_cast<std::size_t>(y) * 640, lock.width,
                lock.bits + static_cast<std::size_t>(y) * lock.pitch);
  }
  d.Unlock(&lock);
  d.FreeScreen(back);
}

// A vertex already in screen coordinates, at a fixed depth of 0.5. The reciprocal w of 1 is the
// same for all vertices, so texture coordinates run evenly across a triangle, without perspective.
// The specular colour is 0.
D3DTLVERTEX Vertex(float x, float y, std::uint32_t colour, float u = 0, float v = 0) {
  return D3DTLVERTEX{x, y, 0.5F, 1.0F, colour, 0, u, v};
}

TEST(ScreenContractDevice, TheRequestAndHardwareDecideInEachLibrary) {
  // 3-D comes on only when the caller asks for it and hardware use is allowed; either one alone
  // leaves it off.
  const struct {
    bool useHardware;
    bool enable3D;
    bool on;
  } rows[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  for (const std::string& name : BuiltLibraries()) {
    SCOPED_TRACE(name);
    BoundLibrary library(name);
    ASSERT_TRUE(library.Bound());
    const ScreenDriver& d = library.d;
    for (const auto& row : rows) {
      SCOPED_TRACE(std::to_string(row.useHardware) + "," + std::to_string(row.enable3D));
      // Must exist before InitScreen, since the view port is set during set-up and would otherwise
      // go unrecorded.
      DeviceCalls calls;
      ScreenRecord* screen = d.InitScreen(0, 0, &RecordingProc, row.useHardware, row.enable3D);
      ASSERT_NE(screen, nullptr);
      EXPECT_EQ(d.GetEnable3D(screen), row.on);
      // The library's device reports to this program's observer: one device library.
      EXPECT_EQ(calls.viewports,
                row.on ? std::vector<std::string>{"0,0,640,480 ok"} : std::vector<std::string>{});
      // There are four textures, 0 to 3. The numbers on either side, -1 and 4, must give null, as
      // must any number when 3-D is off.
      for (const std::int32_t n : {-1, 0, 1, 2, 3, 4}) {
        SCOPED_TRACE(n);
        SurfaceHandle* texture = d.GetTexture(screen, n);
        if (!row.on || n < 0 || n > 3) {
          EXPECT_EQ(texture, nullptr);
          continue;
        }
        ASSERT_NE(texture, nullptr);
        LockInfo lock{};
        ASSERT_TRUE(d.Lock(texture, &lock));
        EXPECT_EQ(lock.width, 256u);
        EXPECT_EQ(lock.height, 256u);
        // The pitch may be larger than the width, so code that writes texels has to step by it.
        EXPECT_GE(lock.pitch, 256u);
        d.Unlock(&lock);
        d.FreeScreen(texture);
      }
      d.ExitScreen(screen);
      // Messages left over from this screen are dropped so that the next one starts with none
      // waiting.
      screentest::DiscardMessages();
    }
  }
}

TEST(ScreenContractDevice, EveryFailingSetUpStepTurnsThePathOffInEachLibrary) {
  // The last column is the number of textures made before the failure, which shows the order of
  // set-up: a refused view port gives 0, so it comes before the textures, and without A4R4G4B4 two
  // are made before the format is missed.
  const struct {
    const char* name;
    bool noDevice;
    bool noArgb4444;
    bool refuseTextures;
    bool refuseViewport;
    int textures;
  } rows[] = {
      {"no device", true, false, false, false, 0},
      {"view port refused", false, false, false, true, 0},
      {"no A4R4G4B4", false, true, false, false, 2},
      {"texture refused", false, false, true, false, 0},
  };
  for (const std::string& name : BuiltLibraries()) {
    SCOPED_TRACE(name);
    BoundLibrary library(name);
    ASSERT_TRUE(library.Bound());
    const ScreenDriver& d = library.d;
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      DeviceCounts counts;
      // Counts calls of the factory. It must end at 1: a failed set-up is not tried again, even
      // when no device was returned.
      int asked = 0;
      // The lambda refers to counts, asked and row, which live longer than this scope.
      FactoryScope factory([&]() -> std::unique_ptr<host::Device3D> {
        ++asked;
        if (row.noDevice) return nullptr;
        auto device = std::make_unique<Refusing>(counts);
        device->noArgb4444 = row.noArgb4444;
        device->refuseTextures = row.refuseTextures;
        device->refuseViewport = row.refuseViewport;
        return device;
      });
      DeviceCalls calls;
      ScreenRecord* screen = d.InitScreen(0, 0, &RecordingProc, true, true);
      // A failed 3-D set-up does not fail the screen; the caller still gets one and finds out
      // through GetEnable3D.
      ASSERT_NE(screen, nullptr);
      EXPECT_EQ(asked, 1);
      EXPECT_FALSE(d.GetEnable3D(screen));
      EXPECT_EQ(counts.made, row.noDevice ? 0 : 1);
      EXPECT_EQ(counts.textures, row.textures);
      // Null also for the two textures that were made before A4R4G4B4 was found missing.
      for (std::int32_t n = 0; n < 4; ++n) EXPECT_EQ(d.GetTexture(screen, n), nullptr) << n;
      // Nothing reaches a device the path turned off, and the list is not drawn.
      const std::vector<std::uint16_t> before = ReadBack(d, screen);
      D3DTLVERTEX triangle[3] = {Vertex(10, 10, 0xFFFFFFFF), Vertex(90, 10, 0xFFFFFFFF),
                                 Vertex(10, 90, 0xFFFFFFFF)};
      const PrimitiveList list{0, 1, 1, -1, 3, 0, 2, 1, triangle, nullptr};
      // The result is 0 here as well as for a list that is drawn, so it says nothing about
      // drawing. The recorded draws and the unchanged pixels do.
      EXPECT_EQ(d.DrawPrimitives(screen, &list), 0);
      d.EndScene(screen);
      EXPECT_TRUE(calls.draws.empty());
      EXPECT_EQ(ReadBack(d, screen), before);
      // What was made stays until ExitScreen, which frees the device with the textures.
      EXPECT_EQ(counts.freed, 0);
      d.ExitScreen(screen);
      // Comparing with made instead of 1 also fits the row without a device, where both are 0.
      EXPECT_EQ(counts.freed, counts.made);
      screentest::DiscardMessages();
    }
  }
}

// One list through the library and the same call through the model, over the same image.
struct ListRow {
  const char* name;
  // Selects the library entry to call; lists and strips of lines have entries of their own beside
  // DrawPrimitives.
  enum Call { kPrimitives, kLines, kConnectLines } call;
  PrimitiveList list;
  // Used twice: it is the primitive type the observer must report and the one the model draws.
  int modelType;
};

TEST(ScreenContractDevice, ListsDrawThroughTheDeviceAsTheModelInEachLibrary) {
  // Two triangles. The second reaches x 700, past the 640-wide target, so it has to be clipped at
  // the right edge.
  D3DTLVERTEX gouraud[6] = {Vertex(30, 40, 0xFFFF0000),   Vertex(250, 60, 0xFF00FF00),
                            Vertex(90, 260, 0xFF0000FF),  Vertex(600, 300, 0xFFFFFF00),
                            Vertex(700, 350, 0xFF00FFFF), Vertex(500, 470.5F, 0xFFFF00FF)};
  D3DTLVERTEX quad[4] = {Vertex(300, 20, 0xFF303030), Vertex(460, 20, 0xFF603010),
                         Vertex(460, 180, 0xFF103060), Vertex(300, 180, 0xFF306010)};
  // Two triangles that share the edge from corner 0 to corner 2. With additive blending, a pixel
  // on that edge drawn twice would be too bright.
  std::uint16_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
  // Texture coordinates run from -0.5 to 1.5 across and from -0.25 to 1.25 down, outside 0 to 1 on
  // both sides, so the texture must wrap.
  D3DTLVERTEX textured[6] = {
      Vertex(40, 300, 0xFFFFFFFF, -0.5F, -0.25F), Vertex(280, 300, 0xFFC0C0C0, 1.5F, -0.25F),
      Vertex(40, 470, 0xFF808080, -0.5F, 1.25F),  Vertex(280, 300, 0xFFC0C0C0, 1.5F, -0.25F),
      Vertex(280, 470, 0xFFFFFFFF, 1.5F, 1.25F),  Vertex(40, 470, 0xFF808080, -0.5F, 1.25F)};
  D3DTLVERTEX blended[3] = {Vertex(320, 200, 0x80FFFFFF, 0.1F, 0.1F),
                            Vertex(630, 220, 0x40FF8040, 0.9F, 0.2F),
                            Vertex(400, 460, 0xC04080FF, 0.3F, 0.95F)};
  // The first turns clockwise on the screen, the second counter-clockwise.
  D3DTLVERTEX turns[6] = {
      Vertex(340, 250, 0xFFFFFFFF, 0.0F, 0.0F), Vertex(620, 250, 0xFFFFFFFF, 1.0F, 0.0F),
      Vertex(340, 470, 0xFFFFFFFF, 0.0F, 1.0F), Vertex(360, 240, 0xFF8080FF, 0.2F, 0.2F),
      Vertex(630, 240, 0xFF8080FF, 0.9F, 0.2F), Vertex(360, 20, 0xFF8080FF, 0.2F, 0.9F)};
  // Five points in a line list make two lines, and the fifth has no partner. The library still
  // passes on a vertex count of 5.
  D3DTLVERTEX lines[5] = {Vertex(10, 10, 0xFFFF0000), Vertex(630, 470, 0xFF0000FF),
                          Vertex(10, 470, 0xFF00FF00), Vertex(630, 10, 0xFFFFFFFF),
                          Vertex(320, 5, 0xFF000000)};
  // Four points in a strip make three joined lines, each starting where the last one ended.
  D3DTLVERTEX strip[4] = {Vertex(20, 200, 0x80FF0000), Vertex(200, 210, 0x8000FF00),
                          Vertex(220, 400, 0x800000FF), Vertex(500, 120, 0x80FFFFFF)};
  // PrimitiveList: flags (bit 0 alpha, bit 1 bilinear), shade, cull, texture, vertex count,
  // index count, source and destination blend, vertices, indices.
  const ListRow rows[] = {
      {"Gouraud, opaque, over the right edge",
       ListRow::kPrimitives,
       {0, 2, 1, -1, 6, 0, 2, 1, gouraud, nullptr},
       device3d_model::kTriangleList},
      {"indexed quad, flat, additive",
       ListRow::kPrimitives,
       {0, 1, 1, -1, 4, 6, 2, 2, quad, quadIndices},
       device3d_model::kTriangleList},
      {"texture 0, nearest, wrapped",
       ListRow::kPrimitives,
       {0, 2, 1, 0, 6, 0, 2, 1, textured, nullptr},
       device3d_model::kTriangleList},
      {"texture 2, bilinear, alpha",
       ListRow::kPrimitives,
       {3, 2, 1, 2, 3, 0, 5, 6, blended, nullptr},
       device3d_model::kTriangleList},
      {"texture 1, bilinear, the clockwise one culled",
       ListRow::kPrimitives,
       {2, 2, 2, 1, 6, 0, 2, 1, turns, nullptr},
       device3d_model::kTriangleList},
      {"line list",
       ListRow::kLines,
       {0, 2, 1, -1, 5, 0, 2, 1, lines, nullptr},
       device3d_model::kLineList},
      {"line strip, alpha",
       ListRow::kConnectLines,
       {1, 2, 1, -1, 4, 0, 5, 6, strip, nullptr},
       device3d_model::kLineStrip},
  };
  const device3d_model::TextureSet textures = device3d_model::MakeTextures(54);
  for (const std::string& name : BuiltLibraries()) {
    SCOPED_TRACE(name);
    const pixel_model::Layout layout = screentest::LibraryLayout(name);
    BoundLibrary library(name);
    ASSERT_TRUE(library.Bound());
    const ScreenDriver& d = library.d;
    ScreenRecord* screen = d.InitScreen(0, 0, &RecordingProc, true, true);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(d.GetEnable3D(screen));
    // Filled once from the texels the model will use. The textures keep them for all the rows
    // below, and each handle is freed without losing the texels.
    for (int n = 0; n < 4; ++n) {
      SurfaceHandle* texture = d.GetTexture(screen, n);
      LockInfo lock{};
      ASSERT_TRUE(d.Lock(texture, &lock));
      for (std::uint32_t y = 0; y < 256; ++y) {
        std::copy_n(textures.texels[n].data() + y * 256, 256,
                    lock.bits + static_cast<std::size_t>(y) * lock.pitch);
      }
      d.Unlock(&lock);
      d.FreeScreen(texture);
    }
    // The seed is the last character of the library's name. The noise matters for blended rows,
    // where the result depends on what lies underneath.
    device3d_model::TargetImage image =
        device3d_model::NoiseTarget(layout, 640, static_cast<std::uint32_t>(name.back()));
    WriteBack(d, screen, image.pixels);
    for (const ListRow& row : rows) {
      SCOPED_TRACE(row.name);
      // New for each row, so it holds just the states and the draw of this one call.
      DeviceCalls calls;
      const std::vector<std::uint16_t> before = ReadBack(d, screen);
      // The rows draw over one another in the library. Starting the model from the pixels just
      // read keeps a difference in one row from being reported again in the next.
      image.pixels = before;
      PrimitiveList list = row.list;
      if (row.call == ListRow::kPrimitives) {
        EXPECT_EQ(d.DrawPrimitives(screen, &list), 0);
      } else if (row.call == ListRow::kLines) {
        d.DrawLines(screen, &list, true);
      } else {
        d.DrawConnectLines(screen, &list, true);
      }
      const std::vector<std::uint16_t> drawn = ReadBack(d, screen);
      d.EndScene(screen);
      ASSERT_EQ(calls.draws.size(), 1u);
      // For the first row this expects the triangle list type followed by "6 -1 -> 0", and for the
      // indexed quad the same type followed by "4 6 -> 0".
      EXPECT_EQ(calls.draws[0], std::to_string(row.modelType) + " " +
                                    std::to_string(list.vertexCount) + " " +
                                    std::to_string(list.indices ? list.indexCount : -1) + " -> 0");
      // The model takes the states the library set, its handles naming the texels written.
      device3d_model::Device3DModel model;
      // Replayed in the order they were sent. The device picks its own handle numbers, so a
      // nonzero texture handle is first tied to the texels of the list's texture and then set as a
      // state; the model can then look it up.
      for (const auto& [state, value] : calls.states) {
        if (state == device3d_model::kStateTextureHandle && value != 0 && list.texture >= 0) {
          model.BindHandle(value, {textures.texels[list.texture].data(),
                                   device3d_model::TextureSet::IsArgb4444(list.texture)});
        }
        model.SetRenderState(state, value);
      }
      // The target refers to image.pixels, so the model draws there, over the pixels read before
      // the library's call.
      const device3d_model::Target target = image.For(RECT{0, 0, 640, 480});
      const int result =
          list.indices
              ? model.DrawIndexedPrimitive(target, row.modelType, list.vertices, list.vertexCount,
                                           list.indices, list.indexCount)
              : model.DrawPrimitive(target, row.modelType, list.vertices, list.vertexCount);
      EXPECT_EQ(result, 0);
      // Without this, a list that draws nothing in both the library and the model would pass.
      EXPECT_NE(drawn, before);
      std::size_t differ = 0;
      std::size_t first = drawn.size();
      // Counting gives a short message in place of two whole images. The index of the first
      // difference is turned back into a position: 1290 is column 1290 % 640 = 10 in row 1290 /
      // 640 = 2.
      for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i] == image.pixels[i]) continue;
        if (differ++ == 0) first = i;
      }
      EXPECT_EQ(differ, 0u) << "first at (" << first % 640 << ", " << first / 640 << ")";
    }
    d.ExitScreen(screen);
    screentest::DiscardMessages();

    // Without 3-D: 0, the device sees nothing and no pixel changes.
    screen = d.InitScreen(0, 0, &RecordingProc, true, false);
    ASSERT_NE(screen, nullptr);
    // image.pixels holds the model's result of the last row, which serves here as a known picture
    // that must come back unchanged.
    WriteBack(d, screen, image.pixels);
    DeviceCalls calls;
    PrimitiveList list = rows[0].list;
    // The first row's list changed pixels when 3-D was on, so unchanged pixels here come from the
    // path being off and not from an empty list.
    EXPECT_EQ(d.DrawPrimitives(screen, &list), 0);
    d.EndScene(screen);
    EXPECT_TRUE(calls.draws.empty());
    EXPECT_TRUE(calls.states.empty());
    EXPECT_EQ(ReadBack(d, screen), image.pixels);
    d.ExitScreen(screen);
    screentest::DiscardMessages();
  }
}

// With frame sync on, a flip exchanges the pages; the device then draws into the new back page
// and the page being shown keeps its pixels.
TEST(ScreenContractDevice, FullScreenListAfterAFlipLandsOnTheNewBackPage) {
  for (const char* name : {"OculoXA", "OculoXB"}) {
    SCOPED_TRACE(name);
    BoundLibrary library(name);
    ASSERT_TRUE(library.Bound());
    const ScreenDriver& d = library.d;
    ScreenRecord* screen = d.InitScreen(0, 0, &RecordingProc, true, true);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(d.GetEnable3D(screen));
    const pixel_model::Layout layout = screentest::LibraryLayout(name);
    // Two different seeds, so the pages can be told apart and a write to the wrong one is noticed.
    const device3d_model::TargetImage first = device3d_model::NoiseTarget(layout, 640, 1);
    const device3d_model::TargetImage second = device3d_model::NoiseTarget(layout, 640, 2);
    WriteBack(d, screen, first.pixels);
    std::uint32_t lastTime = 0;
    EXPECT_EQ(d.Flip(screen, &lastTime, 0, 1, true), 1u);
    // The picture written to the back page is now the one shown, which confirms the exchange
    // before anything is drawn.
    EXPECT_EQ(ReadSurface(d, d.GetFront(screen)), first.pixels);
    WriteBack(d, screen, second.pixels);
    D3DTLVERTEX triangle[3] = {Vertex(10, 10, 0xFFFFFFFF), Vertex(110, 10, 0xFFFFFFFF),
                               Vertex(10, 110, 0xFFFFFFFF)};
    const PrimitiveList list{0, 1, 1, -1, 3, 0, 2, 1, triangle, nullptr};
    EXPECT_EQ(d.DrawPrimitives(screen, &list), 0);
    const std::vector<std::uint16_t> back = ReadBack(d, screen);
    // Neither the second picture nor the triangle may reach the page being shown.
    EXPECT_EQ(ReadSurface(d, d.GetFront(screen)), first.pixels);
    const std::uint16_t white = layout == pixel_model::Layout::kRgb565 ? 0xFFFF : 0x7FFF;
    // (20, 20) lies inside the triangle, whose long edge runs where x + y = 120.
    EXPECT_EQ(back[20 * 640 + 20], white);
    // (200, 200) lies well outside the triangle and must still hold the second picture, so the
    // list was drawn over that page and did not replace it.
    EXPECT_EQ(back[200 * 640 + 200], second.pixels[200 * 640 + 200]);
    d.EndScene(screen);
    d.ExitScreen(screen);
    screentest::DiscardMessages();
  }
}

}  // namespace device_contract
}  // namespace
