// Movie playback: the host's movie player converts each picture into the movie's frame surface,
// which is copied centred into the back surface; the sound goes through the host's mixer.

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "drivers/screen/build_config.h"
#include "drivers/screen/movie_record.h"
#include "drivers/screen/screen_core.h"
#include "drivers/screen/shared/surface_store.h"
#include "host/movie_player.h"
#include "host/paths.h"
#include "host/volume_law.h"

namespace screen {
namespace {

template <class Layout>
constexpr host::MoviePixelFormat MovieFormat() {
  return std::is_same_v<Layout, Rgb555> ? host::MoviePixelFormat::kRgb555
                                        : host::MoviePixelFormat::kRgb565;
}

// Copies the whole frame surface centred into the back surface, unless it does not fit there
// or the back surface cannot take it now (lost or locked): then nothing, as the platform's
// copy failed.
void CopyCentred(const MovieRecord& movie) {
  const ScreenSurface* back = movie.back;
  if (back == nullptr || back->lost || back->locked) return;
  const auto width = static_cast<std::int32_t>(movie.width);
  const auto height = static_cast<std::int32_t>(movie.height);
  const std::int32_t x = (kScreenWidth - width) / 2;
  const std::int32_t y = (kScreenHeight - height) / 2;
  if (x < 0 || y < 0 || x + width > kScreenWidth || y + height > kScreenHeight ||
      x + width > static_cast<std::int32_t>(back->width) ||
      y + height > static_cast<std::int32_t>(back->height)) {
    return;
  }
  for (std::int32_t row = 0; row < height; ++row) {
    std::memcpy(back->pixels + static_cast<std::ptrdiff_t>(y + row) * back->pitch + x,
                movie.frame->pixels + static_cast<std::ptrdiff_t>(row) * movie.frame->pitch,
                static_cast<std::size_t>(width) * sizeof(std::uint16_t));
  }
}

}  // namespace

template <class Layout>
MovieRecord* CreateMovie(ScreenRecord* screen, const char* path, bool) {
  if (screen == nullptr || path == nullptr) return nullptr;
  auto* movie = new (std::nothrow) MovieRecord{};
  if (movie == nullptr) return nullptr;
  movie->decoder = host::NewMoviePlayer().release();
  if (movie->decoder == nullptr ||
      !movie->decoder->Open(host::GamePathToNative(path), MovieFormat<Layout>())) {
    ReleaseMovie<Layout>(movie);
    return nullptr;
  }
  movie->width = static_cast<std::uint32_t>(movie->decoder->Width());
  movie->height = static_cast<std::uint32_t>(movie->decoder->Height());
  // Memory in the build's format wherever the game asks for it.
  movie->frame = AllocateSurface(screen, movie->width, movie->height);
  if (movie->frame == nullptr) {
    ReleaseMovie<Layout>(movie);
    return nullptr;
  }
  movie->back = screen->back;
  return movie;
}

template <class Layout>
void ReleaseMovie(MovieRecord* movie) {
  if (movie == nullptr) return;
  delete movie->decoder;
  FreeSurface(movie->frame);
  delete movie;
}

template <class Layout>
bool StartMovie(MovieRecord* movie) {
  if (movie == nullptr) return false;
  movie->decoder->Start();
  return true;
}

template <class Layout>
bool StopMovie(MovieRecord* movie) {
  if (movie == nullptr) return false;
  movie->decoder->Stop();
  return true;
}

template <class Layout>
bool RenderMovie(MovieRecord* movie) {
  if (movie == nullptr) return false;
  ScreenSurface* frame = movie->frame;
  if (frame->lost) {
    frame->lost = false;
    std::fill_n(frame->pixels, static_cast<std::size_t>(frame->pitch) * frame->height, 0);
  }
  const host::MovieProgress progress = movie->decoder->Advance(frame->pixels, frame->pitch);
  // The last picture stays in the frame surface and is copied on every call.
  CopyCentred(*movie);
  return !progress.ended;
}

template <class Layout>
ScreenResult SetVolumeMovie(MovieRecord* movie, std::uint32_t volume) {
  if (movie == nullptr) return kScreenFailed;
  const auto clamped = static_cast<std::int32_t>(std::min<std::uint32_t>(volume, 0x10000));
  movie->decoder->SetLevel(host::LevelFromVolume(clamped));
  return movie->decoder->HasSound() ? kScreenOk : kScreenFailed;
}

QRV_SCREEN_INSTANTIATE(CreateMovie)
QRV_SCREEN_INSTANTIATE(ReleaseMovie)
QRV_SCREEN_INSTANTIATE(StartMovie)
QRV_SCREEN_INSTANTIATE(StopMovie)
QRV_SCREEN_INSTANTIATE(RenderMovie)
QRV_SCREEN_INSTANTIATE(SetVolumeMovie)

}  // namespace screen
