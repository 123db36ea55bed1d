// Surface handles, locks, GDI access and the repair of lost surfaces. Surfaces are plain
// memory of the build's pixel format, so there is no device context to lend.

#include <algorithm>
#include <cstdio>

#include "drivers/screen/build_config.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/screen_record.h"
#include "drivers/screen/shared/surface_store.h"

namespace screen {

// Makes a new surface and a handle to it. The last parameter is ignored.
template <class Layout>
SurfaceHandle* CreateScreen(ScreenRecord* screen, std::uint32_t width, std::uint32_t height, bool) {
  ScreenSurface* surface = AllocateSurface(screen, width, height);
  if (surface == nullptr) return nullptr;
  SurfaceHandle* handle = NewHandle(screen, surface, true);
  // Without a handle the caller could never release the surface, so it is freed here and null is
  // returned.
  if (handle == nullptr) FreeSurface(surface);
  return handle;
}

template <class Layout>
SurfaceHandle* GetFront(ScreenRecord* screen) {
  return NewHandle(screen, screen->primary, false);
}

template <class Layout>
SurfaceHandle* GetBack(ScreenRecord* screen) {
  return NewHandle(screen, screen->back, false);
}

// Gives a handle to texture n, or null when 3-D is off, n is outside 0 to 3 or the slot is empty.
// The range test must stay ahead of the array access.
template <class Layout>
SurfaceHandle* GetTexture(ScreenRecord* screen, std::int32_t n) {
  if (!screen->enable3D || n < 0 || n >= 4 || screen->textures[n] == nullptr) return nullptr;
  return NewHandle(screen, screen->textures[n], false);
}

template <class Layout>
void FreeScreen(SurfaceHandle* handle) {
  DeleteHandle(handle);
}

// Fills out with direct access to the pixels until Unlock. The flag sits on the surface, not the
// handle, so a second lock fails even through another handle to the same surface, and out is then
// left unwritten.
template <class Layout>
bool Lock(SurfaceHandle* handle, LockInfo* out) {
  ScreenSurface* surface = handle->surface;
  if (surface->locked) {
    // Only the game thread draws, so waiting for the unlock would never end.
#ifndef NDEBUG
    std::fprintf(stderr, "screen: Lock of a surface that is locked already\n");
#endif
    return false;
  }
  surface->locked = true;
  // Counted on every successful lock, even one that only reads, because writes through the pixel
  // pointer can't be seen here.
  ++surface->changes;
  *out = LockInfo{handle, handle->width, handle->height, surface->pitch, surface->pixels};
  return true;
}

// Returns false for a null handle or a surface that isn't locked, so a second Unlock with the same
// LockInfo fails unless the surface was locked again in between.
template <class Layout>
bool Unlock(LockInfo* lock) {
  if (lock->handle == nullptr || !lock->handle->surface->locked) return false;
  lock->handle->surface->locked = false;
  return true;
}

// Always fails, but still sets both fields, so the caller finds a null dc and not a stale one.
template <class Layout>
bool GetGDI(SurfaceHandle* handle, GdiInfo* out) {
  out->handle = handle;
  out->dc = nullptr;
  return false;
}

template <class Layout>
bool ReleaseGDI(GdiInfo*) {
  return false;
}

template <class Layout>
bool IsSurfaceLost(SurfaceHandle* handle) {
  return !handle->surface->lost;
}

// Marks the surface as present again and clears it to zero, so its old picture has to be drawn
// anew. A null handle counts as success.
template <class Layout>
ScreenResult Restore(SurfaceHandle* handle) {
  if (handle == nullptr) return kScreenOk;
  ScreenSurface* surface = handle->surface;
  surface->lost = false;
  ++surface->changes;
  std::fill_n(surface->pixels, static_cast<std::size_t>(surface->pitch) * surface->height, 0);
  return kScreenOk;
}

QRV_SCREEN_INSTANTIATE(CreateScreen)
QRV_SCREEN_INSTANTIATE(GetFront)
QRV_SCREEN_INSTANTIATE(GetBack)
QRV_SCREEN_INSTANTIATE(GetTexture)
QRV_SCREEN_INSTANTIATE(FreeScreen)
QRV_SCREEN_INSTANTIATE(Lock)
QRV_SCREEN_INSTANTIATE(Unlock)
QRV_SCREEN_INSTANTIATE(GetGDI)
QRV_SCREEN_INSTANTIATE(ReleaseGDI)
QRV_SCREEN_INSTANTIATE(IsSurfaceLost)
QRV_SCREEN_INSTANTIATE(Restore)

}  // namespace screen
