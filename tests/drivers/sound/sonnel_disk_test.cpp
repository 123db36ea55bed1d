// DLL/Sonnel.so end to end: SDL's disk audio driver writes what the device plays to a file,
// which must hold the buffer's frames in order (real time, about two seconds).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "drivers/contracts/sound_driver.h"
#include "host/clock.h"
#include "host/library.h"
#include "tests/support/driver_table.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kPath = std::string(QRV_DLL_DIR) + "/Sonnel.so";

constexpr std::uint32_t kFrames = 22050;
constexpr std::uintmax_t kWantedBytes = 44100 * 4;

TEST(SonnelDisk, TheDevicePlaysTheLoopInOrder) {
  qrvtest::TempFolder folder;
  const std::string output = folder.Path() + "/out.raw";
  // SDL's disk driver, which writes to this file, chosen before SDL's audio starts.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);

  host::Library library;
  ASSERT_TRUE(library.Open(kPath)) << library.Error();
  SoundApi sound;
  ASSERT_TRUE(qrvtest::BindTable(library, kSoundApiNames, sound));

  SoundDevice* device = sound.InitSound(nullptr);
  ASSERT_NE(device, nullptr);
  SoundBuffer* buffer = sound.CreateBuffer(device, kFrames * 4, 22050);
  ASSERT_NE(buffer, nullptr);
  SoundLock lock{};
  ASSERT_TRUE(sound.Lock(buffer, &lock, 0, 0));
  ASSERT_EQ(lock.bytes, kFrames * 4);
  auto* samples = static_cast<std::int16_t*>(lock.data);
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    samples[2 * i] = static_cast<std::int16_t>(i + 1);
    samples[2 * i + 1] = static_cast<std::int16_t>(-static_cast<std::int32_t>(i + 1));
  }
  sound.Unlock(&lock);
  sound.Play(buffer, true);

  const std::uint32_t start = host::NowMs();
  std::error_code error;
  while (std::filesystem::file_size(output, error) < kWantedBytes + 8192 &&
         host::NowMs() - start < 60000) {
    host::SleepMs(20);
  }
  sound.Stop(buffer);
  sound.FreeBuffer(buffer);
  sound.FreeSound(device);

  std::ifstream in(output, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), kWantedBytes);
  std::vector<std::int16_t> out(bytes.size() / 2);
  std::memcpy(out.data(), bytes.data(), out.size() * 2);
  const std::size_t frames = out.size() / 2;

  std::size_t first = 0;
  while (first < frames && out[2 * first] == 0 && out[2 * first + 1] == 0) ++first;
  // The loop runs from the first sounding frame until the stop, after which only silence.
  std::size_t run = 0;
  while (first + run < frames) {
    const std::size_t f = first + run;
    if (out[2 * f] == 0 && out[2 * f + 1] == 0) break;
    const auto expected = static_cast<std::int16_t>(run % kFrames + 1);
    ASSERT_EQ(out[2 * f], expected) << "frame " << run << " after the silence";
    ASSERT_EQ(out[2 * f + 1], -expected) << "frame " << run << " after the silence";
    ++run;
  }
  EXPECT_GT(run, kFrames) << "the loop never wrapped";
  for (std::size_t f = first + run; f < frames; ++f) {
    ASSERT_EQ(out[2 * f], 0) << f;
    ASSERT_EQ(out[2 * f + 1], 0) << f;
  }
}

}  // namespace
