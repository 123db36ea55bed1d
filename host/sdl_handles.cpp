/*
 * Creates SDL windows, renderers and textures as owning smart pointers and keeps a live count for
 * each kind. A creation first consults the failure countdown of its kind, then calls SDL and
 * counts only a non-null result; the matching deleter destroys the object and lowers the count
 * again. Both tables are atomics indexed by SdlObject, so they are used without a lock.
 */
#include "host/sdl_handles.h"

#include <SDL.h>

#include <atomic>

namespace host {
namespace {

// Must match the number of SdlObject values, or Index would run past both arrays.
constexpr int kKinds = 3;
std::atomic<int> gLive[kKinds];
std::atomic<int> gFailAt[kKinds];

int Index(SdlObject kind) { return static_cast<int>(kind); }

// True when this creation is the one a test asked to fail.
bool ForcedFailure(SdlObject kind) {
  std::atomic<int>& counter = gFailAt[Index(kind)];
  int k = counter.load();
  // A failed exchange reloads k, so concurrent creations each take their own step. With 2 stored,
  // the first creation sees 2, leaves 1 and goes on; the second sees 1, leaves 0 and fails.
  while (k > 0 && !counter.compare_exchange_weak(k, k - 1)) {
  }
  if (k == 1) {
    SDL_SetError("creation failed on purpose");
    return true;
  }
  return false;
}

}  // namespace

int LiveSdlObjects(SdlObject kind) { return gLive[Index(kind)].load(); }

void FailSdlCreation(SdlObject kind, int k) { gFailAt[Index(kind)].store(k > 0 ? k : 0); }

void SdlWindowDeleter::operator()(SDL_Window* window) const {
  SDL_DestroyWindow(window);
  // unique_ptr skips its deleter for null, so a failed creation, never counted, is not subtracted.
  --gLive[Index(SdlObject::kWindow)];
}

void SdlRendererDeleter::operator()(SDL_Renderer* renderer) const {
  SDL_DestroyRenderer(renderer);
  --gLive[Index(SdlObject::kRenderer)];
}

void SdlTextureDeleter::operator()(SDL_Texture* texture) const {
  SDL_DestroyTexture(texture);
  --gLive[Index(SdlObject::kTexture)];
}

SdlWindow CreateSdlWindow(const char* title, int x, int y, int width, int height, unsigned flags) {
  if (ForcedFailure(SdlObject::kWindow)) return nullptr;
  SDL_Window* window = SDL_CreateWindow(title, x, y, width, height, flags);
  if (window != nullptr) ++gLive[Index(SdlObject::kWindow)];
  return SdlWindow(window);
}

SdlRenderer CreateSdlRenderer(SDL_Window* window, bool vsync) {
  if (ForcedFailure(SdlObject::kRenderer)) return nullptr;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer != nullptr) ++gLive[Index(SdlObject::kRenderer)];
  // A renderer that cannot wait for the display presents at once; pacing copes with that.
  if (renderer != nullptr && vsync) SDL_RenderSetVSync(renderer, 1);
  return SdlRenderer(renderer);
}

SdlTexture CreateSdlTexture(SDL_Renderer* renderer, unsigned format, int width, int height) {
  if (ForcedFailure(SdlObject::kTexture)) return nullptr;
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture != nullptr) ++gLive[Index(SdlObject::kTexture)];
  return SdlTexture(texture);
}

}  // namespace host
