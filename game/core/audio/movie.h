#pragma once

#include <cstdint>

// One AVI movie of the data folder, played full screen in a modal loop of its own through the
// screen library's movie entries; any button fades picture and sound out. The open movie is
// ScreenHandles.movie, so at most one is open at a time.

// The step callback the game's screen fade calls 32 times with steps 0..256 and its own a, b.
using MovieFadeStep = void (*)(std::int32_t step, std::intptr_t a, std::intptr_t b);

// What the movie loop needs of the game object and the game thread, which install it.
struct MovieHooks {
  // Game::RestoreSurfaces.
  void (*restoreSurfaces)() = nullptr;
  // Game::FadeScreen (callback, a, b).
  void (*fadeScreen)(MovieFadeStep step, std::intptr_t a, std::intptr_t b) = nullptr;
  // The game thread's yield point.
  void (*yieldPoint)() = nullptr;
  // The milliseconds of the last flip, which Flip rewrites.
  std::uint32_t* frameClock = nullptr;
};
void SetMovieHooks(const MovieHooks& hooks);
const MovieHooks& CurrentMovieHooks();

class Movie {
 public:
  // The name is held, not copied.
  explicit Movie(const char* fileName) : fileName_(fileName) {}

  // Opens DataFolder\<name> and sets its volume to BGMVolume; false when it cannot be made.
  bool Open();
  // Stops and releases an open movie.
  void Close();
  // Plays the movie to its end or to a button; a movie that cannot be made is skipped.
  void Play();
  // The volume of fade step 0..256: BGMVolume x (256 - step) / 256.
  void FadeStep(std::int32_t step);

 private:
  const char* fileName_;
};

// The movie volume of a volume setting scaled by (256 - step) / 256, kept to 0..65536.
std::uint32_t MovieVolume(std::int32_t bgmVolume, std::int32_t step);
