/*
 * Reads and switches the text input state that SDL itself keeps.
 */
#include "host/text_input.h"

#include <SDL.h>

namespace host {

bool IsTextInputOn() { return SDL_IsTextInputActive() == SDL_TRUE; }

void SetTextInputOn(bool on) {
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

}  // namespace host
