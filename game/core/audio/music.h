#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

// The music manager: track numbers 0..72 instead of file names, and the track playing. The
// library and its object belong to the plug-in host. Without a bound library every call does
// nothing but keep the track.

inline constexpr int kMusicTrackCount = 73;
// Track names; empty entries name no music.
extern const char* const MusicTrackTable[kMusicTrackCount];

// Size of the temporary arena block FadeIn lends the library.
inline constexpr std::size_t kMusicFadeInScratch = 0x8000;

// Music changes fade out over this long before the next track starts.
inline constexpr std::int32_t kMusicFadeMs = 1000;

class Music {
 public:
  // Binds the library BGM chooses: 0 Lirra, 1 Canzo, any other Mutra.
  bool LoadDriver();
  // Makes the music object (errorText: 1024 bytes, not shown) and sets the volume BGMVolume.
  // True when an object exists.
  bool Init(char* errorText);
  // Frees the object and unloads the library.
  void Shutdown();
  // The options menu's music choice: the track playing stops, the library of `bgm` replaces the
  // bound one (BGM := bgm) and plays the same track, looped. A library that cannot be bound
  // leaves no table and the track recorded.
  void SwitchLibrary(std::int32_t bgm);

  void Play(std::int32_t track, bool loop);
  void Stop();
  void FadeOut(std::int32_t ms, bool forget);
  void FadeIn(std::int32_t ms);
  void UpdateStream();
  void SetVolume(std::int32_t volume);

  // The library's Stop alone, the track kept (the game thread's end).
  void StopDriver();

  std::int32_t CurrentTrack() const { return track_; }

 private:
  std::int32_t track_ = -1;
};

extern Music MusicManager;

// Held while the music table or the music object changes (binding, Init, Shutdown, a library
// switch) and by the window procedure around the library's Repeat, so an end-of-song notice
// never calls into a library being freed or unloaded. Taken before any lock of the library.
std::recursive_mutex& MusicTableMutex();
