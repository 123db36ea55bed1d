#pragma once

#include <cstdint>

// The game's modes.
inline constexpr int kModeTitle = 0;
inline constexpr int kModeField = 1;
inline constexpr int kModeWorldMap = 2;
inline constexpr int kModeCampMenu = 3;
inline constexpr int kModeStaffRoll = 4;
inline constexpr int kModeMovie = 5;

// What the service rooms need from the game object: its mode, its scene kind and the steps
// that make a loaded state the live one. The game object implements it and installs itself;
// tests install a recorder.
class GameHooks {
 public:
  virtual ~GameHooks() = default;

  virtual int CurrentMode() const = 0;
  // The kind 0..3 of the current scene.
  virtual int SceneKind() const = 0;

  // Snapshot of the four ambient channels: kept as they are, or reset.
  virtual void SaveAmbientSe(bool keep) = 0;
  virtual void ResetScene() = 0;
  // The game's actor count from the live state, then the scene rebuilt from its scene file
  // and entry.
  virtual void SyncActorCount() = 0;
  virtual void BuildDrawList() = 0;
  virtual void ResetMapCaches() = 0;
  virtual void TransitionIn(int kind, int a, int b, int c, int d) = 0;
  virtual void ResetStatusPanel() = 0;
  virtual void PlayMusic(std::int32_t track, bool loop) = 0;
};

GameHooks* CurrentGameHooks();
void SetGameHooks(GameHooks* hooks);

// The mode of the installed game, title mode without one.
int CurrentGameMode();
