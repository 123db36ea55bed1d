#pragma once

#include <cstdint>

// The field's scene loader, as far as the game object calls it. Until scene files can be read
// it loads nothing. Made in the arena by the field mode; never deleted.
class SceneData {
 public:
  SceneData() = default;
  SceneData(const SceneData&) = delete;
  SceneData& operator=(const SceneData&) = delete;

  // Builds the scene again from the live state's scene file and entry.
  virtual void Reload();
  // Reads scene file `fileId` and builds the scene at entry `entry` (the game's CreateScene
  // makes its map).
  virtual void Load(std::int32_t fileId, std::int32_t entry);
  virtual void RunInitScript();
  virtual void RunEntryScript();
  // The script of the scene being left.
  virtual void RunAbortScript();
  // The loaded scene file's first byte, which script offsets count from; null without one.
  virtual const std::uint8_t* SceneFile();

 protected:
  ~SceneData() = default;
};
