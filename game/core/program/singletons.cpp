// The game's singletons, defined in one place so that they are made in this order before main
// runs.
#include "game/core/audio/music.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/input/input_state.h"
#include "game/core/text/font_setup.h"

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
