// The game's singletons, defined in one place so that they are made in this order before main
// runs.
#include "game/core/font_setup.h"
#include "game/core/input_state.h"
#include "game/core/music.h"
#include "game/core/sound_mixer.h"

namespace {

// Only the font object has work to do at exit.
struct ProcessFontRasterizer : FontRasterizer {
  ~ProcessFontRasterizer() override { Shutdown(); }
};

}  // namespace

InputState Input;
SoundMixer Mixer;
Music MusicManager;
namespace {
ProcessFontRasterizer processRasterizer;
}  // namespace
FontObject Font{&processRasterizer, 16};
