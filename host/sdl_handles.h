#pragma once

#include <memory>

#include "host/export.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

// The SDL objects the host makes for a window. Each creation goes through the wrappers below,
// which count the live objects and let tests make a creation fail.
enum class SdlObject { kWindow, kRenderer, kTexture };

// Objects of `kind` alive now.
QRV_HOST_API int LiveSdlObjects(SdlObject kind);
// Makes the k-th creation of `kind` from now fail (k = 1: the next one); k <= 0 cancels.
QRV_HOST_API void FailSdlCreation(SdlObject kind, int k);

struct SdlWindowDeleter {
  void operator()(SDL_Window* window) const;
};
struct SdlRendererDeleter {
  void operator()(SDL_Renderer* renderer) const;
};
struct SdlTextureDeleter {
  void operator()(SDL_Texture* texture) const;
};

using SdlWindow = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using SdlRenderer = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;
using SdlTexture = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;

// Each returns null on failure with SDL's error text set.
SdlWindow CreateSdlWindow(const char* title, int x, int y, int width, int height, unsigned flags);
// With `vsync` the renderer's present waits for the display's refresh where it can.
SdlRenderer CreateSdlRenderer(SDL_Window* window, bool vsync = false);
SdlTexture CreateSdlTexture(SDL_Renderer* renderer, unsigned format, int width, int height);

}  // namespace host
