#pragma once

// Whether an effect has its working data. Each effect sets it at the end of the slot that
// allocates (Start or Prepare, by class). An effect a script adds after those slots ran never
// gets them, so its draw slots and the message handlers that use its data test this and do
// nothing; handlers that only store parameters still store them.
class EffectReady {
 public:
  void Set() { ready_ = true; }
  bool IsReady() const { return ready_; }
  explicit operator bool() const { return ready_; }

 private:
  bool ready_ = false;
};
