#pragma once

#include <cstdint>

// The event-script interpreter of the field, as far as the game object runs it once a frame.
// Until the interpreter is built no script runs. Made in the arena by the field mode; never
// deleted.
class ScriptEngine {
 public:
  ScriptEngine() = default;
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // One frame of the event thread.
  virtual void RunEventScript();
  // Script thread `slot` (0..3) of actor `index`.
  virtual void RunActorThread(std::int32_t index, std::int32_t slot);
  // Drops every script state of the scene being left.
  virtual void Reset();
  // Script code offsets count from this scene file's first byte from now on.
  virtual void SetCodeBase(const std::uint8_t* sceneFile);
  // True while the field's event script is requested or running.
  virtual bool HasEventScript();

 protected:
  ~ScriptEngine() = default;
};
