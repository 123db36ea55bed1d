/*
 * Passes Acquire and Unacquire on to the bound input library, doing nothing while the input object
 * or the table entry is null.
 */
#include "game/core/input_state.h"

#include "game/core/plugin_host.h"

void InputState::Reset() {}

void InputState::Acquire() {
  if (Devices.input != nullptr && InputTable.Acquire != nullptr) InputTable.Acquire(Devices.input);
}

void InputState::Unacquire() {
  if (Devices.input != nullptr && InputTable.Unacquire != nullptr) {
    InputTable.Unacquire(Devices.input);
  }
}

void InputState::EraseCursor(LockInfo*, std::int32_t, const RECT*) {}
