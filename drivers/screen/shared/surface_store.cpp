/*
 * Creates and frees surfaces and handles and keeps count of both. Each surface is linked into its
 * owner's list and counted in the record and library-wide, so creation and release must both go
 * through here for list and counts to agree. A handle either borrows its surface or owns it.
 */
#include "drivers/screen/shared/surface_store.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace screen {
namespace {

// Surface allocations left until the forced failure; 0 means none is pending.
std::atomic<int> gFailAt{0};
std::atomic<int> gLiveSurfaces{0};
std::atomic<int> gLiveHandles{0};

bool ForcedFailure() {
  int k = gFailAt.load();
  // A failed exchange reloads k, so the loop retries with the current count. Starting at 3,
  // successive calls see 3, 2 and 1; the third reports failure and leaves 0, so it fires once.
  while (k > 0 && !gFailAt.compare_exchange_weak(k, k - 1)) {
  }
  return k == 1;
}

}  // namespace

ScreenSurface* AllocateSurface(ScreenRecord* owner, std::uint32_t width, std::uint32_t height) {
  // A zero size returns before ForcedFailure runs and does not use up a count.
  if (width == 0 || height == 0 || ForcedFailure()) return nullptr;
  auto* surface = new (std::nothrow) ScreenSurface{};
  if (surface == nullptr) return nullptr;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  // calloc: a large block comes from the system already zero, so its pages are touched
  // first by the drawing, not once more by clearing.
  surface->pixels = static_cast<std::uint16_t*>(std::calloc(count, sizeof(std::uint16_t)));
  if (surface->pixels == nullptr) {
    delete surface;
    return nullptr;
  }
  surface->width = width;
  surface->height = height;
  surface->pitch = width;
  surface->owner = owner;
  surface->next = owner->surfaces;
  owner->surfaces = surface;
  ++owner->liveSurfaces;
  ++gLiveSurfaces;
  return surface;
}

void FreeSurface(ScreenSurface* surface) {
  if (surface == nullptr) return;
  ScreenRecord* owner = surface->owner;
  // Walking the links rather than the surfaces lets the list head be unlinked like any other
  // entry.
  for (ScreenSurface** link = &owner->surfaces; *link != nullptr; link = &(*link)->next) {
    if (*link == surface) {
      *link = surface->next;
      break;
    }
  }
  --owner->liveSurfaces;
  --gLiveSurfaces;
  std::free(surface->pixels);
  delete surface;
}

SurfaceHandle* NewHandle(ScreenRecord* screen, ScreenSurface* surface, bool owned) {
  auto* handle = new (std::nothrow) SurfaceHandle{};
  if (handle == nullptr) return nullptr;
  handle->owned = owned ? 1 : 0;
  handle->screen = screen;
  handle->surface = surface;
  // The size is copied from the surface, which must therefore not be null.
  handle->width = surface->width;
  handle->height = surface->height;
  ++screen->liveHandles;
  ++gLiveHandles;
  return handle;
}

void DeleteHandle(SurfaceHandle* handle) {
  if (handle == nullptr) return;
  // Other handles to an owned surface are left dangling after this.
  if (handle->owned != 0) FreeSurface(handle->surface);
  --handle->screen->liveHandles;
  --gLiveHandles;
  delete handle;
}

void FailSurfaceAllocation(int k) { gFailAt.store(k > 0 ? k : 0); }

int LiveSurfaceCount() { return gLiveSurfaces.load(); }

int LiveHandleCount() { return gLiveHandles.load(); }

void SimulateDisplayChange(ScreenRecord* screen) {
  for (ScreenSurface* surface = screen->surfaces; surface != nullptr; surface = surface->next) {
    surface->lost = true;
  }
  // The device's texture handles go stale with their surfaces.
  if (screen->device) screen->device->LoseTextures();
}

}  // namespace screen
