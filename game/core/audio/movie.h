#pragma once

#include <cstdint>

// One movie file of the data folder, played full screen in a modal loop of its own.
class Movie {
 public:
  // `fileName` is held, not copied.
  explicit Movie(const char* fileName) : fileName(fileName) {}

  // True when the movie is open.
  bool Open();
  void Close();
  // Opens the movie and plays it to its end or until a button ends it; a movie that cannot be
  // opened is skipped.
  void Play();
  // The movie's volume for fade step 0..256.
  void FadeStep(std::int32_t step);

  const char* fileName;
};
