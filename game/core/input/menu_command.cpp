// The list windows' reading of the input state.

#include "game/core/input/input_state.h"

namespace {

bool Has(KeyMask mask, int bit) { return (mask & KeyBits({bit})) != 0; }

}  // namespace

std::int32_t MenuCommandFromInput() {
  const InputState& input = Input;
  const std::int32_t fallback = input.mouse.lX != 0 || input.mouse.lY != 0 ? 7 : 0;
  if (Has(input.pressed, 4)) return 1;
  if (Has(input.pressed, 5)) return 2;
  // Up or down held: sideways keys wait until the list stops moving.
  if (Has(input.held, 4) || Has(input.held, 5)) return fallback;
  if (Has(input.pressed, 6)) return 3;
  if (Has(input.pressed, 7)) return 4;
  if (Has(input.pressed, 19)) return 5;
  if (Has(input.released, 24)) return 6;
  if (Has(input.pressed, 20)) return 8;
  if (Has(input.released, 25)) return 9;
  if (Has(input.pressed, 12)) return 10;
  if (Has(input.pressed, 13)) return 11;
  return fallback;
}
