#pragma once

#include <cstdint>

// The field's bottom panel (field and world-map modes), as far as the game object calls it.
// Until the panel is built it draws nothing. Made in the arena by the mode set-ups; never
// deleted.
class StatusPanel {
 public:
  StatusPanel() = default;
  StatusPanel(const StatusPanel&) = delete;
  StatusPanel& operator=(const StatusPanel&) = delete;

  // The per-frame update: cards, money counters, typed text, buttons.
  virtual void Update();
  // Draws the whole panel again.
  virtual void Redraw();
  // Back to status mode with every cached card and counter forgotten.
  virtual void Reset();

  // The panel's horizontal offset; every scene reset puts it back to 0.
  std::int32_t offsetX = 0;

 protected:
  ~StatusPanel() = default;
};
