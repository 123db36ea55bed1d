#include "game/core/audio/movie.h"

// No movie can be decoded yet: Open finds none, so Play skips the movie as it skips a missing
// file, and there is nothing to close or fade.
bool Movie::Open() { return false; }

void Movie::Close() {}

void Movie::Play() {
  if (!Open()) return;
  Close();
}

void Movie::FadeStep(std::int32_t) {}
