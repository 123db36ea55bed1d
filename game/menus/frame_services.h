#pragma once

#include <cstdint>

// The game steps a modal loop runs each frame, in this order: BeginFrame, [RunWorldScripts],
// the manager's Tick, [AdvanceWorld], IdleScene, then when drawing DrawScene, DrawWindows and
// Present, and Yield; the bracketed steps only when the world is not frozen. Snapshots draw
// the scene through DrawScene too.
class FrameServices {
 public:
  virtual ~FrameServices() = default;

  // Frame counters, surfaces, the pointer and the input poll.
  virtual void BeginFrame() = 0;
  // The event script, then the actor scripts.
  virtual void RunWorldScripts() = 0;
  // The clock, the actors and the map's chip animation.
  virtual void AdvanceWorld() = 0;
  // The scene's idle work and the pointer cursor.
  virtual void IdleScene() = 0;
  // The scene, unless the field is hidden.
  virtual void DrawScene() = 0;
  // True when the frame was presented in time.
  virtual bool Present() = 0;
  virtual void Yield() = 0;
};

// The steps of the game object's frame.
class GameFrameServices final : public FrameServices {
 public:
  void BeginFrame() override;
  void RunWorldScripts() override;
  void AdvanceWorld() override;
  void IdleScene() override;
  void DrawScene() override;
  bool Present() override;
  void Yield() override;
};
