#pragma once

// The field's scene loader, as far as the game object calls it. Until scene files can be read
// it loads nothing. Made in the arena by the field mode; never deleted.
class SceneData {
 public:
  SceneData() = default;
  SceneData(const SceneData&) = delete;
  SceneData& operator=(const SceneData&) = delete;

  // Builds the scene again from the live state's scene file and entry.
  virtual void Reload();

 protected:
  ~SceneData() = default;
};
