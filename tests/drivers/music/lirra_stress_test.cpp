// Lirra under load: the game thread's calls in a loop against the stream thread and a thread
// that renders the mix. Run under ThreadSanitizer by the README's command.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/drivers/music/lirra_fixture.h"

namespace {

using lirratest::LirraTest;

TEST_F(LirraTest, GameThreadCallsAgainstTheStreamThreadAndTheMix) {
  WriteTrack(WaveFolder(), "QRS00", 20000);
  WriteLoopPoints(WaveFolder(), "QRS00", 100, 15000);
  std::atomic<bool> done{false};
  std::thread mixer([&done] {
    while (!done.load()) Render(512);
  });
  std::vector<std::uint8_t> scratch(0x8000);
  for (int round = 0; round < 300; ++round) {
    lirra::Play(music_, "QRS00", round % 4 == 0 ? -1 : 0);
    lirra::UpdateStream(music_);
    lirra::SetVolume(music_, round * 200);
    lirra::FadeOut(music_, round % 7 * 30, round % 2 == 0);
    lirra::UpdateStream(music_);
    lirra::FadeIn(music_, round % 5 * 40, scratch.data());
    lirra::UpdateStream(music_);
    lirra::IsPlaying(music_);
  }
  done.store(true);
  mixer.join();
  SUCCEED();
}

}  // namespace
