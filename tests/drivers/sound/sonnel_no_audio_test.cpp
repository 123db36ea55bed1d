// DLL/Sonnel.so where no audio device can open: its own program, run with an audio driver
// SDL does not know.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "drivers/contracts/sound_driver.h"
#include "host/audio_output.h"
#include "host/library.h"

namespace {

const std::string kPath = std::string(QRV_DLL_DIR) + "/Sonnel.so";

TEST(SonnelNoAudio, InitSoundReturnsNullAndLeavesNothingOpen) {
  // An audio driver SDL does not know, chosen before SDL's audio starts.
  setenv("SDL_AUDIODRIVER", "qrv-no-such-driver", 1);
  host::Library library;
  ASSERT_TRUE(library.Open(kPath)) << library.Error();
  auto initSound = reinterpret_cast<sound_fn::InitSound>(library.Symbol("InitSound"));
  ASSERT_NE(initSound, nullptr);
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(initSound(nullptr), nullptr) << attempt;
    EXPECT_FALSE(host::AudioOutput::IsDeviceOpen()) << attempt;
  }
}

}  // namespace
