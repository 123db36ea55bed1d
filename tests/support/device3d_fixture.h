#pragma once

// The 3-D device in tests: an in-process screen of either layout with the 3-D path on and the
// real CPU device, so one program can draw a list on the device and in software (the game
// picks by EnableDirect3D); a device that refuses one step of the screen's set-up, a device that
// checks each draw against the independent model, the factory scope that installs either, an
// observer that writes down every device call, and the layer pictures' texel rule.
//
// Header only: a user links qrvtestsupport and the screen cores of the layouts it opens
// (screen_core_rgb565, screen_core_rgb555), which bring the device library.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "drivers/screen/in_process_binder.h"
#include "drivers/screen/pixel_layout.h"
#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/surface_store.h"
#include "host/device3d/device3d.h"
#include "host/device3d/device3d_observer.h"
#include "host/device3d/soft_device3d.h"
#include "host/messages.h"
#include "tests/support/device3d_model.h"
#include "tests/support/device3d_recorder.h"
#include "tests/support/pixel_model.h"

namespace qrvtest {

// ---- Devices of the failure branches -----------------------------------------------------------

// The CPU device refusing the steps asked for; `formats`, when set, is offered instead of the
// device's own list.
struct RefusingDevice3D : host::SoftDevice3D {
  bool noArgb4444 = false;
  bool refuseTextures = false;
  bool refuseViewport = false;
  std::vector<host::TextureFormat> formats;

  std::vector<host::TextureFormat> TextureFormats() const override {
    if (!formats.empty()) return formats;
    if (noArgb4444) return {Argb1555()};
    return SoftDevice3D::TextureFormats();
  }
  host::TextureSlot* CreateTexture(const host::TextureFormat& f, std::uint16_t* t) override {
    return refuseTextures ? nullptr : SoftDevice3D::CreateTexture(f, t);
  }
  bool SetViewport(const host::DeviceRect& rect) override {
    return !refuseViewport && SoftDevice3D::SetViewport(rect);
  }
};

// What a refusing factory makes: no device at all, or a device refusing some steps.
struct Device3DRefusals {
  bool noDevice = false;
  bool noArgb4444 = false;
  bool refuseTextures = false;
  bool refuseViewport = false;
};

inline host::Device3DFactory RefusingFactory(Device3DRefusals refusals) {
  return [refusals]() -> std::unique_ptr<host::Device3D> {
    if (refusals.noDevice) return nullptr;
    auto device = std::make_unique<RefusingDevice3D>();
    device->noArgb4444 = refusals.noArgb4444;
    device->refuseTextures = refusals.refuseTextures;
    device->refuseViewport = refusals.refuseViewport;
    return device;
  };
}

// Installs a device factory for the scope's lifetime; the previous one comes back after.
class Device3DFactoryScope {
 public:
  explicit Device3DFactoryScope(host::Device3DFactory factory)
      : previous_(host::SetDevice3DFactoryForTests(std::move(factory))) {}
  ~Device3DFactoryScope() { host::SetDevice3DFactoryForTests(previous_); }
  Device3DFactoryScope(const Device3DFactoryScope&) = delete;
  Device3DFactoryScope& operator=(const Device3DFactoryScope&) = delete;

 private:
  host::Device3DFactory previous_;
};

// The CPU device checked against the independent model on every draw: before the device
// draws, the target is copied and the model draws the same call into the copy, with the same
// states, textures and view port; the two must then agree on every pixel. Installed through a
// Device3DFactoryScope, so a whole scene drawn by game code is checked as it goes.
class ModelCheckedDevice3D : public host::SoftDevice3D {
 public:
  // Draw calls made and checked, those where the pixels or the results differed, and the
  // first such. `every` > 1 checks only draws 1, every + 1, 2 every + 1 ... (the model is slow).
  struct Tally {
    int every = 1;
    int draws = 0;
    int checked = 0;
    int differing = 0;
    std::string first;
  };
  explicit ModelCheckedDevice3D(Tally& tally) : tally_(tally) {}

  std::uint32_t TextureHandle(host::TextureSlot* slot) override {
    const std::uint32_t handle = SoftDevice3D::TextureHandle(slot);
    if (handle != 0) {
      model_.BindHandle(handle, {slot->texels, slot->format == Argb4444()});
      handles_.push_back(handle);
    }
    return handle;
  }
  void LoseTextures() override {
    SoftDevice3D::LoseTextures();
    for (std::uint32_t handle : handles_) model_.ForgetHandle(handle);
    handles_.clear();
  }
  void SetRenderState(std::uint32_t state, std::uint32_t value) override {
    SoftDevice3D::SetRenderState(state, value);
    model_.SetRenderState(state, value);
  }
  host::DeviceResult DrawPrimitive(const host::DeviceTarget& target, host::PrimitiveType type,
                                   const host::DeviceVertex* vertices,
                                   std::int32_t count) override {
    return Checked(
        target,
        [&](const device3d_model::Target& copy) {
          return model_.DrawPrimitive(copy, static_cast<int>(type), Contract(vertices), count);
        },
        [&] { return SoftDevice3D::DrawPrimitive(target, type, vertices, count); });
  }
  host::DeviceResult DrawIndexedPrimitive(const host::DeviceTarget& target,
                                          host::PrimitiveType type,
                                          const host::DeviceVertex* vertices,
                                          std::int32_t vertexCount, const std::uint16_t* indices,
                                          std::int32_t indexCount) override {
    return Checked(
        target,
        [&](const device3d_model::Target& copy) {
          return model_.DrawIndexedPrimitive(copy, static_cast<int>(type), Contract(vertices),
                                             vertexCount, indices, indexCount);
        },
        [&] {
          return SoftDevice3D::DrawIndexedPrimitive(target, type, vertices, vertexCount, indices,
                                                    indexCount);
        });
  }

 private:
  static const D3DTLVERTEX* Contract(const host::DeviceVertex* vertices) {
    static_assert(sizeof(host::DeviceVertex) == sizeof(D3DTLVERTEX));
    return reinterpret_cast<const D3DTLVERTEX*>(vertices);
  }
  template <class Model, class Device>
  host::DeviceResult Checked(const host::DeviceTarget& target, Model model, Device device) {
    const bool check = tally_.draws++ % std::max(tally_.every, 1) == 0;
    if (!check || target.pixels == nullptr || target.pitch < target.width) return device();
    ++tally_.checked;
    const std::size_t size = static_cast<std::size_t>(target.pitch) * target.height;
    std::vector<std::uint16_t> copy(target.pixels, target.pixels + size);
    const host::DeviceRect& view = Viewport();
    const device3d_model::Target modelTarget{copy.data(),
                                             target.pitch,
                                             target.width,
                                             target.height,
                                             target.layout == host::DeviceLayout::kRgb565
                                                 ? pixel_model::Layout::kRgb565
                                                 : pixel_model::Layout::kRgb555,
                                             RECT{view.left, view.top, view.right, view.bottom}};
    const int modelResult = model(modelTarget);
    const host::DeviceResult result = device();
    std::size_t at = 0;
    while (at < size && copy[at] == target.pixels[at]) ++at;
    if (at < size || (result == 0) != (modelResult == 0)) {
      if (++tally_.differing == 1) {
        tally_.first = "draw " + std::to_string(tally_.draws) + ": result " +
                       std::to_string(result) + " model " + std::to_string(modelResult);
        if (at < size) {
          tally_.first += ", pixel " + std::to_string(at % target.pitch) + "," +
                          std::to_string(at / target.pitch) + " device " +
                          std::to_string(target.pixels[at]) + " model " + std::to_string(copy[at]);
        }
      }
    }
    return result;
  }

  Tally& tally_;
  device3d_model::Device3DModel model_;
  std::vector<std::uint32_t> handles_;
};

// A factory of model-checked devices that all count into `tally`.
inline host::Device3DFactory ModelCheckedFactory(ModelCheckedDevice3D::Tally& tally) {
  return [&tally]() -> std::unique_ptr<host::Device3D> {
    return std::make_unique<ModelCheckedDevice3D>(tally);
  };
}

// ---- Texels of a picture ------------------------------------------------------------------------

// One texel of texture n (0, 1: A1R5G5B5; 2, 3: A4R4G4B4) from an RGB555 colour and an alpha
// 0..32, as the game writes a layer picture: A1R5G5B5 sets its alpha bit from 16 up, A4R4G4B4
// takes each channel's top four bits and alpha (15 a + 16) >> 5.
inline std::uint16_t TexelOf(int texture, std::uint16_t rgb555, int alpha32) {
  if (texture < 2) {
    return static_cast<std::uint16_t>((rgb555 & 0x7FFF) | (alpha32 >= 16 ? 0x8000 : 0));
  }
  const int r = (rgb555 >> 10 & 0x1F) >> 1;
  const int g = (rgb555 >> 5 & 0x1F) >> 1;
  const int b = (rgb555 & 0x1F) >> 1;
  const int a = (15 * alpha32 + 16) >> 5;
  return static_cast<std::uint16_t>(a << 12 | r << 8 | g << 4 | b);
}

// ---- The screen ---------------------------------------------------------------------------------

// The in-process routines of `Layout` bound into `table`, with a screen opened by
// InitScreen(0, 0, proc, true, true) under the real device (or what a Device3DFactoryScope
// installed before), its front, back and texture handles taken, and the window messages it
// queued dropped. Closed again, handles freed, by the destructor. Ready() tells a test whether
// the screen opened with the 3-D path on (ASSERT it in SetUp).
template <class Layout>
class Device3DScreen {
 public:
  static constexpr bool kRgb565 = std::is_same_v<Layout, screen::Rgb565>;

  explicit Device3DScreen(ScreenDriver& table, WindowProc proc = &IgnoreMessage) : table_(table) {
    screen::BindInProcess<Layout>(table_);
    record_ = table_.InitScreen(0, 0, proc, true, true);
    if (record_ != nullptr) {
      front_ = table_.GetFront(record_);
      back_ = table_.GetBack(record_);
      for (int n = 0; n < 4; ++n) textures_[n] = table_.GetTexture(record_, n);
    }
    DiscardMessages();
  }
  ~Device3DScreen() {
    if (record_ == nullptr) return;
    for (SurfaceHandle* texture : textures_) table_.FreeScreen(texture);
    table_.FreeScreen(back_);
    table_.FreeScreen(front_);
    table_.ExitScreen(record_);
    DiscardMessages();
  }
  Device3DScreen(const Device3DScreen&) = delete;
  Device3DScreen& operator=(const Device3DScreen&) = delete;

  bool Ready() const {
    if (record_ == nullptr || back_ == nullptr || !table_.GetEnable3D(record_)) return false;
    for (SurfaceHandle* texture : textures_) {
      if (texture == nullptr) return false;
    }
    return true;
  }

  ScreenDriver& Table() const { return table_; }
  ScreenRecord* Record() const { return record_; }
  SurfaceHandle* Front() const { return front_; }
  SurfaceHandle* Back() const { return back_; }
  SurfaceHandle* Texture(int n) const { return n >= 0 && n < 4 ? textures_[n] : nullptr; }
  std::uint32_t TextureHandle(int n) const { return record_->textureHandles[n]; }

  // Fills the game's handle set (any record with screen, front, back and textures[4]).
  template <class Handles>
  void FillHandles(Handles& handles) const {
    handles.screen = record_;
    handles.front = front_;
    handles.back = back_;
    for (int n = 0; n < 4; ++n) handles.textures[n] = textures_[n];
  }

  // Every surface lost as after a display change; the device's handles go stale.
  void SimulateDisplayChange() { screen::SimulateDisplayChange(record_); }

  static constexpr pixel_model::Layout kModelLayout =
      kRgb565 ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555;
  // A screen pixel of this layout from an RGB555 colour.
  static std::uint16_t FromRgb555(std::uint16_t c) {
    return pixel_model::FromRgb555(kModelLayout, c);
  }

  // Calls paint(x, y) for every back-buffer pixel and stores the screen word it returns.
  template <class Paint>
  void PaintBack(Paint paint) {
    LockInfo lock{};
    if (!table_.Lock(back_, &lock)) return;
    for (std::uint32_t y = 0; y < lock.height; ++y) {
      std::uint16_t* row = lock.bits + static_cast<std::size_t>(y) * lock.pitch;
      for (std::uint32_t x = 0; x < lock.width; ++x) {
        row[x] = paint(static_cast<int>(x), static_cast<int>(y));
      }
    }
    table_.Unlock(&lock);
  }
  void FillBack(std::uint16_t word) {
    PaintBack([word](int, int) { return word; });
  }

  // The back buffer's pixels inside `area` (clipped to the surface), row by row.
  std::vector<std::uint16_t> Pixels(RECT area = {0, 0, 640, 480}) {
    std::vector<std::uint16_t> pixels;
    LockInfo lock{};
    if (!table_.Lock(back_, &lock)) return pixels;
    const int right = std::min<int>(area.right, static_cast<int>(lock.width));
    const int bottom = std::min<int>(area.bottom, static_cast<int>(lock.height));
    const int left = std::max<int>(area.left, 0);
    const int top = std::max<int>(area.top, 0);
    if (left < right && top < bottom) {
      pixels.reserve(static_cast<std::size_t>(right - left) *
                     static_cast<std::size_t>(bottom - top));
    }
    for (int y = top; y < bottom && left < right; ++y) {
      const std::uint16_t* row = lock.bits + static_cast<std::size_t>(y) * lock.pitch;
      pixels.insert(pixels.end(), row + left, row + right);
    }
    table_.Unlock(&lock);
    return pixels;
  }

  // Writes a picture of RGB555 pixels with an optional alpha plane (0..32; null: opaque except
  // black) into texture n at (0, 0) by the layer pictures' texel rule, cut to 256 x 256.
  bool WriteTexture(int n, int width, int height, const std::uint16_t* rgb555,
                    const std::uint8_t* alpha32) {
    SurfaceHandle* texture = Texture(n);
    LockInfo lock{};
    if (texture == nullptr || !table_.Lock(texture, &lock)) return false;
    for (int y = 0; y < std::min(height, 256); ++y) {
      for (int x = 0; x < std::min(width, 256); ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * width + x;
        const int alpha = alpha32 != nullptr ? alpha32[i] : ((rgb555[i] & 0x7FFF) == 0 ? 0 : 32);
        lock.bits[static_cast<std::size_t>(y) * lock.pitch + x] = TexelOf(n, rgb555[i], alpha);
      }
    }
    table_.Unlock(&lock);
    return true;
  }

 private:
  static std::intptr_t IgnoreMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 0;
  }
  static void DiscardMessages() {
    host::Message message;
    while (host::PeekMessage(message, true)) {
    }
  }

  ScreenDriver& table_;
  ScreenRecord* record_ = nullptr;
  SurfaceHandle* front_ = nullptr;
  SurfaceHandle* back_ = nullptr;
  SurfaceHandle* textures_[4] = {};
};

}  // namespace qrvtest
