#include "game/menus/frame_services.h"
#include "game/menus/window.h"
#include "game/menus/window_manager.h"

namespace {

// What RunModal put aside for one slot.
struct SavedActive {
  bool recorded = false;
  bool keep = false;
  std::uint8_t active = 0;
  std::uint32_t generation = 0;
};

}  // namespace

void WindowManager::RunModal(std::int32_t window, bool freezeWorld) {
  SavedActive saved[kWindowSlots];
  if (window >= 0) {
    for (std::int32_t i = openHead; i >= 0; i = slots[i].next) {
      saved[i] = SavedActive{true, false, slots[i].active, slots[i].generation};
      std::int32_t chain = i;
      for (std::int32_t n = 0; n < kWindowSlots && IsAllocated(chain); ++n) {
        if (chain == window) {
          saved[i].keep = true;
          break;
        }
        chain = WindowAt(chain)->parent;
      }
      if (!saved[i].keep) slots[i].active = 0;
    }
  }
  FrameServices& frame = Services();
  bool draw = true;
  while (modalCount > 0) {
    frame.BeginFrame();
    if (!freezeWorld) frame.RunWorldScripts();
    Tick();
    // The frame that ends the loop is always drawn.
    if (modalCount <= 0) draw = true;
    if (!freezeWorld) frame.AdvanceWorld();
    frame.IdleScene();
    if (draw) {
      frame.DrawScene();
      DrawWindows();
      draw = frame.Present();
    } else {
      draw = true;
    }
    frame.Yield();
  }
  // A slot reaped and re-used meanwhile keeps the flag of its new window.
  for (std::int32_t i = 0; i < kWindowSlots; ++i) {
    const SavedActive& s = saved[i];
    if (s.recorded && !s.keep && slots[i].allocated && slots[i].generation == s.generation) {
      slots[i].active = s.active;
    }
  }
}
