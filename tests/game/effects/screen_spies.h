#pragma once

// Stand-ins for the screen library's draw entries that the effect tests put in place while a
// spy lives: one records the line and triangle lists an effect hands over (with the back buffer
// around each line list), the other replays chosen device lists on the device model and counts
// the pixels where the device and the model part.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "tests/support/device3d_model.h"
#include "tests/support/effect_bench.h"
#include "tests/support/line_model.h"

namespace effecttest {

// The back buffer's pixels through `driver` (pitch times height), and its lock's shape without
// the bits pointer in `shape` when given; empty when the buffer could not be locked.
inline std::vector<std::uint16_t> CopyBackBuffer(const ScreenDriver& driver,
                                                 LockInfo* shape = nullptr) {
  LockInfo lock{};
  if (!driver.Lock(ScreenHandles.back, &lock)) return {};
  std::vector<std::uint16_t> pixels(lock.bits,
                                    lock.bits + static_cast<std::size_t>(lock.pitch) * lock.height);
  if (shape != nullptr) {
    *shape = lock;
    shape->bits = nullptr;
  }
  driver.Unlock(&lock);
  return pixels;
}

// The lists the screen library is handed for lines and triangles while it lives, and for the
// lines the back buffer just before and after them. Every call still reaches the library.
class DrawListSpy {
 public:
  DrawListSpy() : saved_(ScreenTable) {
    spy_ = this;
    ScreenTable.DrawLines = &DrawLines;
    ScreenTable.DrawPrimitives = &DrawPrimitives;
    ScreenTable.DrawPrimitivesEmu = &DrawPrimitivesEmu;
  }
  ~DrawListSpy() {
    ScreenTable.DrawLines = saved_.DrawLines;
    ScreenTable.DrawPrimitives = saved_.DrawPrimitives;
    ScreenTable.DrawPrimitivesEmu = saved_.DrawPrimitivesEmu;
    spy_ = nullptr;
  }
  DrawListSpy(const DrawListSpy&) = delete;
  DrawListSpy& operator=(const DrawListSpy&) = delete;

  struct Call {
    PrimitiveList head;
    bool use3D = false;
    std::vector<D3DTLVERTEX> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint16_t> before;
    std::vector<std::uint16_t> after;
  };
  std::vector<Call> lines;
  std::vector<Call> triangles;  // both paths of DrawPrimitives
  int emuCalls = 0;
  LockInfo backShape{};

  // The back buffer after line list `call` as the line model draws the copied vertices over
  // the buffer as it was, in `layout` and clipped to `view`.
  std::vector<std::uint16_t> ModelLines(const Call& call, pixel_model::Layout layout,
                                        const RECT& view) const {
    std::vector<std::uint16_t> model = call.before;
    LockInfo target = backShape;
    target.bits = model.data();
    PrimitiveList copied = call.head;
    copied.vertices = const_cast<D3DTLVERTEX*>(call.vertices.data());
    pixel_model::DrawLineList(layout, target, copied, false, view);
    return model;
  }

 private:
  static Call Copy(const PrimitiveList* list) {
    Call call{*list, false, {}, {}, {}, {}};
    call.vertices.assign(list->vertices, list->vertices + list->vertexCount);
    if (list->indices != nullptr) {
      call.indices.assign(list->indices, list->indices + list->indexCount);
    }
    return call;
  }
  static void DrawLines(ScreenRecord* screen, const PrimitiveList* list, bool use3D) {
    Call call = Copy(list);
    call.use3D = use3D;
    call.before = CopyBackBuffer(ScreenTable, &spy_->backShape);
    spy_->saved_.DrawLines(screen, list, use3D);
    call.after = CopyBackBuffer(ScreenTable, &spy_->backShape);
    spy_->lines.push_back(std::move(call));
  }
  static ScreenResult DrawPrimitives(ScreenRecord* screen, const PrimitiveList* list) {
    spy_->triangles.push_back(Copy(list));
    return spy_->saved_.DrawPrimitives(screen, list);
  }
  static bool DrawPrimitivesEmu(ScreenRecord* screen, const PrimitiveList* list) {
    ++spy_->emuCalls;
    return spy_->saved_.DrawPrimitivesEmu(screen, list);
  }

  static inline DrawListSpy* spy_ = nullptr;
  ScreenDriver saved_;
};

// What the device-model spy does with one list handed to DrawPrimitives: `model` false lets it
// through untouched; otherwise `textureSlot` (or -1 for none) is the texture whose 256x256
// texels are bound to the model, read as ARGB4444 when `argb4444`.
struct ModelledList {
  bool model = false;
  int textureSlot = -1;
  bool argb4444 = false;
};

// Replaces the device entry while it lives: each chosen list is drawn by the device and by the
// device model from the same back buffer, with every render state the device was given so far
// (from the bench's device log), and the two results compared.
class DeviceModelSpy {
 public:
  using Chooser = std::function<ModelledList(const PrimitiveList&)>;

  DeviceModelSpy(qrvtest::EffectBench& bench, pixel_model::Layout layout, const RECT& view,
                 Chooser choose)
      : saved_(ScreenTable),
        bench_(bench),
        layout_(layout),
        view_(view),
        choose_(std::move(choose)) {
    spy_ = this;
    ScreenTable.DrawPrimitives = &Draw;
  }
  ~DeviceModelSpy() {
    ScreenTable.DrawPrimitives = saved_.DrawPrimitives;
    spy_ = nullptr;
  }
  DeviceModelSpy(const DeviceModelSpy&) = delete;
  DeviceModelSpy& operator=(const DeviceModelSpy&) = delete;

  int modelled = 0;
  int differences = 0;
  int changed = 0;
  int modelFailures = 0;

 private:
  static ScreenResult Draw(ScreenRecord* screen, const PrimitiveList* list) {
    DeviceModelSpy& spy = *spy_;
    const ModelledList choice = list != nullptr ? spy.choose_(*list) : ModelledList{};
    if (!choice.model) return spy.saved_.DrawPrimitives(screen, list);
    LockInfo shape{};
    std::vector<std::uint16_t> model = CopyBackBuffer(spy.saved_, &shape);
    const ScreenResult result = spy.saved_.DrawPrimitives(screen, list);
    const std::vector<std::uint16_t> device = CopyBackBuffer(spy.saved_, &shape);
    device3d_model::Device3DModel m;
    for (const std::string& line : spy.bench_.deviceLog()) {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos || line.empty() || line[0] < '0' || line[0] > '9') continue;
      m.SetRenderState(
          static_cast<std::uint32_t>(std::strtoul(line.c_str(), nullptr, 10)),
          static_cast<std::uint32_t>(std::strtoul(line.c_str() + equals + 1, nullptr, 10)));
    }
    std::vector<std::uint16_t> texels(256 * 256);
    if (choice.textureSlot >= 0) {
      LockInfo lock{};
      if (spy.saved_.Lock(ScreenHandles.textures[choice.textureSlot], &lock)) {
        for (int y = 0; y < 256; ++y) {
          std::copy_n(lock.bits + static_cast<std::size_t>(y) * lock.pitch, 256,
                      texels.begin() + 256 * y);
        }
        spy.saved_.Unlock(&lock);
      }
      m.BindHandle(m.RenderState(device3d_model::kStateTextureHandle),
                   device3d_model::Texture{texels.data(), choice.argb4444});
    }
    const std::vector<std::uint16_t> before = model;
    const device3d_model::Target target{model.data(),
                                        static_cast<int>(shape.pitch),
                                        static_cast<int>(shape.width),
                                        static_cast<int>(shape.height),
                                        spy.layout_,
                                        spy.view_};
    ++spy.modelled;
    if (m.DrawIndexedPrimitive(target, device3d_model::kTriangleList, list->vertices,
                               list->vertexCount, list->indices, list->indexCount) != 0 ||
        model.size() != device.size()) {
      ++spy.modelFailures;
      return result;
    }
    for (std::size_t i = 0; i < model.size(); ++i) {
      if (model[i] != device[i]) ++spy.differences;
      if (device[i] != before[i]) ++spy.changed;
    }
    return result;
  }

  static inline DeviceModelSpy* spy_ = nullptr;
  ScreenDriver saved_;
  qrvtest::EffectBench& bench_;
  pixel_model::Layout layout_;
  RECT view_;
  Chooser choose_;
};

}  // namespace effecttest
