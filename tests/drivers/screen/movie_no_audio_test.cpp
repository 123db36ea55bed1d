// Movies where no audio device can open: their own program, run with an audio driver SDL does
// not know. The pictures play on the host clock and the sound is left out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "drivers/screen/movie_record.h"
#include "host/audio_output.h"
#include "host/clock.h"
#include "tests/drivers/screen/movie_decoder_of.h"
#include "tests/drivers/screen/screen_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/media_writers/avi_writer.h"

namespace {

template <class Layout>
class ScreenMovieNoAudio : public screentest::OpenScreen<Layout> {
 protected:
  void SetUp() override {
    // Chosen before SDL's audio starts.
    setenv("SDL_AUDIODRIVER", "qrv-no-such-driver", 1);
    screentest::OpenScreen<Layout>::SetUp();
  }
};
TYPED_TEST_SUITE(ScreenMovieNoAudio, screentest::Layouts, screentest::LayoutNames);

TYPED_TEST(ScreenMovieNoAudio, PicturesPlayOnTheHostClockWithoutSound) {
  qrvtest::TempFolder folder;
  qrvtools::AviOptions options;
  options.sound = true;
  const std::vector<std::uint8_t> bytes = qrvtools::BuildAviFile(options);
  std::ofstream(folder.Path() + "/movie.avi", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  host::FakeClock clock(50);
  host::ScopedClock useClock(&clock);
  ScreenDriver& d = this->driver_;
  MovieRecord* movie = d.CreateMovie(this->screen_, (folder.Path() + "\\movie.avi").c_str(), false);
  ASSERT_NE(movie, nullptr);
  EXPECT_FALSE(host::AudioOutput::IsDeviceOpen());
  EXPECT_EQ(d.SetVolumeMovie(movie, 65536), kScreenFailed);
  d.StartMovie(movie);
  int pictures = 0;
  while (d.RenderMovie(movie) && pictures < 50) ++pictures;
  EXPECT_EQ(pictures, 5);
  EXPECT_EQ(screentest::DecoderOf(movie).ConvertedPictures(), 5u);
  EXPECT_GE(clock.NowMs(), 50u + 333u);
  d.ReleaseMovie(movie);
  EXPECT_EQ(host::AudioOutput::UseCount(), 0);
}

}  // namespace
