// The movie entry points in-process, both layouts, on AVI files our writers make: pictures
// centred in the back surface on a fake clock, the sound mixed by the host's core in manual
// mode, and files that cannot play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drivers/screen/movie_record.h"
#include "drivers/screen/shared/surface_store.h"
#include "host/audio_core.h"
#include "host/audio_output.h"
#include "host/clock.h"
#include "tests/drivers/screen/movie_decoder_of.h"
#include "tests/drivers/screen/screen_test_support.h"
#include "tests/support/temp_folder.h"
#include "tools/media_writers/avi_writer.h"
#include "tools/media_writers/encoded_movie_writer.h"
#include "tools/media_writers/wave_writer.h"

namespace {

using qrvtools::AviOptions;
using qrvtools::MovieColour;
using qrvtools::Rgb;

// Keeps the top five bits of each channel of a 0xRRGGBB colour. In 5-6-5 the five green bits go to
// bits 6 to 10, so the lowest green bit stays 0: white gives 0xFFDF there and 0x7FFF in the other
// layout.
template <class Layout>
std::uint16_t Pixel(Rgb colour) {
  const std::uint32_t r = colour >> 19 & 31;
  const std::uint32_t g = colour >> 11 & 31;
  const std::uint32_t b = colour >> 3 & 31;
  if constexpr (std::is_same_v<Layout, screen::Rgb565>) {
    return static_cast<std::uint16_t>(r << 11 | g << 6 | b);
  } else {
    return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
  }
}

// The stream is a temporary that closes at the end of the statement, so the whole file is on disk
// before a caller opens it. Binary mode keeps the bytes as they were built.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Pulls the next stereo frames out of the mixer on the test's own thread, two samples a frame. The
// buffer starts as 0x5555, so samples the mixer left unwritten cannot pass for silence.
std::vector<std::int16_t> Render(int frames) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2, 0x5555);
  host::AudioOutput::Core().Render(out.data(), frames);
  return out;
}

// Sound moves on only when a test calls Render, and the fake clock only by Advance or by a wait
// inside the driver, so which picture is due never depends on the speed of the machine.
template <class Layout>
class ScreenMovies : public screentest::OpenScreen<Layout> {
 protected:
  void SetUp() override {
    host::AudioOutput::SetManualMode(true);
    screentest::OpenScreen<Layout>::SetUp();
    // The fill needs the open screen, so it comes after the base set-up. The same argument gives
    // the same pixels each time, which lets tests compare against an earlier copy.
    this->FillBack(3);
  }

  void TearDown() override {
    // The movie goes before the screen it was made on. Tests that release their own movie leave
    // movie_ null, and the driver is then called with null.
    this->driver_.ReleaseMovie(movie_);
    screentest::OpenScreen<Layout>::TearDown();
  }

  // Writes the movie into the temporary folder and makes it; the path is a game path.
  MovieRecord* Make(const AviOptions& options, const std::string& name = "movie.avi") {
    WriteFile(folder_.Path() + "/" + name, qrvtools::BuildAviFile(options));
    // The file was written with a forward slash and is asked for with a backslash, so the driver's
    // path handling takes part in each movie made here. The caller owns the result.
    return this->driver_.CreateMovie(this->screen_, (folder_.Path() + "\\" + name).c_str(), false);
  }

  // Makes the movie this fixture releases.
  void Open(const AviOptions& options) {
    // Call this once per test: a second call would overwrite movie_ without releasing the first
    // movie. The function returns void because the ASSERT macros need that.
    movie_ = Make(options);
    ASSERT_NE(movie_, nullptr);
  }

  // The w x h area at (x, y) of the back surface.
  std::vector<std::uint16_t> Area(int x, int y, int w, int h) {
    // Works on a copy of the surface with 640 pixels to a row and does no clipping, so the area
    // must lie inside it. Area(312, 232, 16, 16) starts at index 232 * 640 + 312 = 148792.
    const std::vector<std::uint16_t> back = this->Pixels();
    std::vector<std::uint16_t> area;
    for (int row = y; row < y + h; ++row) {
      area.insert(area.end(), back.begin() + row * 640 + x, back.begin() + row * 640 + x + w);
    }
    return area;
  }

  // What the default picture k of a w x h movie looks like.
  static std::vector<std::uint16_t> Expected(int k, int w, int h) {
    // Built row by row from the top, the same order as Area, so the two vectors compare directly.
    std::vector<std::uint16_t> pixels;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        pixels.push_back(Pixel<Layout>(qrvtools::DefaultMoviePixel(k, x, y)));
    }
    return pixels;
  }

  qrvtest::TempFolder folder_;
  // Must stay declared before useClock_, which holds its address: members are destroyed in
  // reverse, so the scope ends while the clock still exists. TearDown runs earlier still, with
  // both alive.
  host::FakeClock clock_{1000};
  host::ScopedClock useClock_{&clock_};
  MovieRecord* movie_ = nullptr;
};
TYPED_TEST_SUITE(ScreenMovies, screentest::Layouts, screentest::LayoutNames);

TYPED_TEST(ScreenMovies, PicturesComeOnePerCallCentredThenTheLastStays) {
  ScreenDriver& d = this->driver_;
  AviOptions options;
  options.width = 320;
  options.height = 240;
  this->Open(options);
  ASSERT_TRUE(d.StartMovie(this->movie_));
  // The 120 rows above the picture, copied before anything is drawn: a 240-line picture on 480
  // lines starts at row 120.
  const std::vector<std::uint16_t> around = this->Area(0, 0, 640, 120);
  for (int k = 0; k < 5; ++k) {
    const std::uint32_t before = this->clock_.NowMs();
    EXPECT_TRUE(d.RenderMovie(this->movie_)) << k;
    // Pictures are 1/15 s apart, about 66.7 ms, so a single call may wait for one period at most,
    // 67 ms when rounded up.
    EXPECT_LE(this->clock_.NowMs() - before, 67u) << k;
    EXPECT_EQ(this->Area(160, 120, 320, 240), this->Expected(k, 320, 240)) << k;
  }
  EXPECT_EQ(screentest::DecoderOf(this->movie_).ConvertedPictures(), 5u);
  // After the end the call returns false but still draws the last picture. The new fill before
  // each call wipes the old copy, so a match proves a fresh one, and the count below shows it was
  // not converted again.
  for (int call = 0; call < 3; ++call) {
    this->FillBack(9);
    EXPECT_FALSE(d.RenderMovie(this->movie_)) << call;
    EXPECT_EQ(this->Area(160, 120, 320, 240), this->Expected(4, 320, 240)) << call;
  }
  EXPECT_EQ(screentest::DecoderOf(this->movie_).ConvertedPictures(), 5u);
  // Nothing outside the picture was touched.
  this->FillBack(3);
  // The surface was refilled with the pattern it had when the rows above the picture were copied,
  // so a stray write by this call would show.
  d.RenderMovie(this->movie_);
  EXPECT_EQ(this->Area(0, 0, 640, 120), around);
}

TYPED_TEST(ScreenMovies, SizesArePlacedAtTheCentreTruncated) {
  const struct {
    int w, h, x, y;
  } cases[] = {{640, 480, 0, 0}, {321, 241, 159, 119}, {1, 1, 319, 239}};
  // Odd remainders round down: (640 - 321) / 2 is 159 and (480 - 241) / 2 is 119, while the single
  // pixel lands at (319, 239). These movies are not kept in movie_, so the loop releases each one.
  for (const auto& c : cases) {
    AviOptions options;
    options.width = c.w;
    options.height = c.h;
    options.frames = 1;
    MovieRecord* movie = this->Make(options);
    ASSERT_NE(movie, nullptr) << c.w;
    EXPECT_EQ(movie->width, static_cast<std::uint32_t>(c.w));
    EXPECT_EQ(movie->height, static_cast<std::uint32_t>(c.h));
    this->driver_.StartMovie(movie);
    this->driver_.RenderMovie(movie);
    EXPECT_EQ(this->Area(c.x, c.y, c.w, c.h), this->Expected(0, c.w, c.h)) << c.w;
    this->driver_.ReleaseMovie(movie);
  }
}

TYPED_TEST(ScreenMovies, TwentyFourAndSixteenBitPicturesAreExactAndUpright) {
  for (const int bits : {24, 16}) {
    AviOptions options;
    // A 24-bit row is 39 bytes padded to 40 and a 16-bit row 26 padded to 28. A reader that
    // ignored the padding would slant the picture.
    options.width = 13;  // rows padded to four bytes
    options.height = 7;
    options.frames = 2;
    options.bitsPerPixel = bits;
    // The colour changes with both column and row, so a flipped or shifted picture cannot match:
    // in frame 0 the top left has index 0 and the bottom left 3 * 6 = 18.
    options.picture = [](int frame, int x, int y) {
      return MovieColour((frame * 7 + x + 3 * y) % 32);
    };
    MovieRecord* movie = this->Make(options);
    ASSERT_NE(movie, nullptr) << bits;
    this->driver_.StartMovie(movie);
    this->driver_.RenderMovie(movie);
    std::vector<std::uint16_t> expected;
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 13; ++x) expected.push_back(Pixel<TypeParam>(options.picture(0, x, y)));
    }
    EXPECT_EQ(this->Area(313, 236, 13, 7), expected) << bits;
    this->driver_.ReleaseMovie(movie);
  }
}

TYPED_TEST(ScreenMovies, LatePicturesAreDroppedUnconverted) {
  AviOptions options;
  options.frames = 6;
  this->Open(options);
  ScreenDriver& d = this->driver_;
  d.StartMovie(this->movie_);
  d.RenderMovie(this->movie_);
  // Picture 0 has been shown, and 200 ms later picture 3 is due. Pictures 1 and 2 are passed over,
  // so only two conversions are counted.
  this->clock_.Advance(200);  // three periods of 1/15 s
  EXPECT_TRUE(d.RenderMovie(this->movie_));
  EXPECT_EQ(this->Area(312, 232, 16, 16), this->Expected(3, 16, 16));
  EXPECT_EQ(screentest::DecoderOf(this->movie_).ConvertedPictures(), 2u);
}

TYPED_TEST(ScreenMovies, SoundIsMixedExactlyAndPicturesFollowIt) {
  AviOptions options;
  options.sound = true;
  options.frames = 4;
  this->Open(options);
  ScreenDriver& d = this->driver_;
  // Full volume, so that the mixed samples can be compared bit for bit with the written ones.
  EXPECT_EQ(d.SetVolumeMovie(this->movie_, 65536), kScreenOk);
  const std::vector<std::int16_t> written = qrvtools::AviSound(options);
  // One picture lasts 22050 / 15 = 1470 sound frames, and each frame has two samples.
  ASSERT_EQ(written.size(), 4u * 1470 * 2);
  d.StartMovie(this->movie_);
  EXPECT_TRUE(d.RenderMovie(this->movie_));
  EXPECT_EQ(this->Area(312, 232, 16, 16), this->Expected(0, 16, 16));
  std::vector<std::int16_t> mixed;
  for (int k = 1; k < 4; ++k) {
    // Playing one picture's worth of sound makes the next picture due, so the call below must find
    // it without moving the host clock.
    const std::vector<std::int16_t> block = Render(1470);
    mixed.insert(mixed.end(), block.begin(), block.end());
    const std::uint32_t before = this->clock_.NowMs();
    EXPECT_TRUE(d.RenderMovie(this->movie_)) << k;
    EXPECT_EQ(this->clock_.NowMs(), before) << "no wait for a picture that is due";
    EXPECT_EQ(this->Area(312, 232, 16, 16), this->Expected(k, 16, 16)) << k;
  }
  // The last picture's sound and 100 frames more: those 200 extra samples must be written as
  // zeros, not left at the fill value.
  const std::vector<std::int16_t> rest = Render(1470 + 100);
  mixed.insert(mixed.end(), rest.begin(), rest.end());
  ASSERT_EQ(mixed.size(), written.size() + 200);
  EXPECT_TRUE(std::equal(written.begin(), written.end(), mixed.begin()));
  EXPECT_TRUE(std::all_of(mixed.begin() + static_cast<std::ptrdiff_t>(written.size()), mixed.end(),
                          [](std::int16_t s) { return s == 0; }));
}

TYPED_TEST(ScreenMovies, VolumeSetsTheLevelOfTheMix) {
  AviOptions options;
  options.sound = true;
  // One second of a constant stereo signal, so each sample of a block depends on the volume alone.
  // The four blocks of 10 frames stay far from its end.
  options.soundSamples.assign(22050 * 2, 20000);
  options.frames = 15;
  this->Open(options);
  ScreenDriver& d = this->driver_;
  d.StartMovie(this->movie_);
  // Levels are in hundredths of a decibel: half volume is 20 * log10(0.5) = -6.02 dB, hence -602.
  // Zero gives the floor of -10000, and values above 65536 are held at level 0.
  const struct {
    std::uint32_t volume;
    std::int32_t level;
  } cases[] = {{0, -10000}, {32768, -602}, {65536, 0}, {0xFFFFFFFF, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(d.SetVolumeMovie(this->movie_, c.volume), kScreenOk);
    EXPECT_EQ(screentest::DecoderOf(this->movie_).Level(), c.level);
    const std::int32_t gain = host::GainFromLevel(c.level);
    // The gain is a 16.16 fixed-point factor, so 65536 would leave 20000 unchanged. The shift
    // rounds down, and the expected value must do the same to match exactly.
    const auto expected = static_cast<std::int16_t>((std::int64_t{20000} * gain) >> 16);
    EXPECT_EQ(Render(10), std::vector<std::int16_t>(20, expected)) << c.volume;
  }
}

TYPED_TEST(ScreenMovies, ElevenKilohertzMonoComesOutAtTwiceTheFrames) {
  AviOptions options;
  options.sound = true;
  options.soundRate = 11025;
  options.soundChannels = 1;
  options.frames = 6;  // 4410 source frames
  this->Open(options);
  this->driver_.StartMovie(this->movie_);
  // Twice the 8820 frames expected, so sound that ran on too long would be seen. The 32 frames
  // allowed below leave room for the resampler at the end of the data.
  const std::vector<std::int16_t> mixed = Render(4 * 4410);
  // Starts at -1 so that complete silence counts as length 0 and fails the check.
  int last = -1;
  for (int i = 0; i < 4 * 4410; ++i) {
    if (mixed[2 * static_cast<std::size_t>(i)] != 0) last = i;
  }
  EXPECT_NEAR(last + 1, 2 * 4410, 32);
  EXPECT_EQ(mixed[2000], mixed[2001]) << "mono goes to both sides";
}

TYPED_TEST(ScreenMovies, TimeGoesOnByTheClockOnceTheSoundIsOver) {
  AviOptions options;
  options.sound = true;
  // Less sound than the 1470 frames of one picture, so it is used up before picture 1 is due and
  // the remaining pictures need another source of time.
  options.soundSamples = qrvtools::IndexedPcm(700);
  options.frames = 5;
  this->Open(options);
  ScreenDriver& d = this->driver_;
  d.StartMovie(this->movie_);
  Render(2000);
  // The limit of 50 calls turns a movie that never ends into a failure instead of a hang.
  int calls = 0;
  while (d.RenderMovie(this->movie_) && calls < 50) ++calls;
  EXPECT_LT(calls, 50);
  EXPECT_EQ(this->Area(312, 232, 16, 16), this->Expected(4, 16, 16));
}

TYPED_TEST(ScreenMovies, StopFreezesTheClockAndStartResumesIt) {
  AviOptions options;
  options.sound = true;
  options.frames = 4;
  this->Open(options);
  ScreenDriver& d = this->driver_;
  const std::vector<std::int16_t> written = qrvtools::AviSound(options);
  EXPECT_TRUE(d.StartMovie(this->movie_));
  d.RenderMovie(this->movie_);
  EXPECT_EQ(Render(1470), std::vector<std::int16_t>(written.begin(), written.begin() + 2940));
  EXPECT_TRUE(d.StopMovie(this->movie_));
  // While stopped the mixer gives silence and the movie's sound does not advance, as the block
  // after the restart shows by going on at sample 2940.
  EXPECT_EQ(Render(1470), std::vector<std::int16_t>(2940, 0));
  // 500 ms is more than seven periods. If the stopped movie followed the host clock, its last
  // picture would appear instead of picture 1, which the 1470 frames already played made due.
  this->clock_.Advance(500);
  EXPECT_TRUE(d.RenderMovie(this->movie_));
  EXPECT_EQ(this->Area(312, 232, 16, 16), this->Expected(1, 16, 16));
  EXPECT_TRUE(d.RenderMovie(this->movie_));
  EXPECT_EQ(this->Area(312, 232, 16, 16), this->Expected(1, 16, 16)) << "frozen";
  EXPECT_TRUE(d.StartMovie(this->movie_));
  EXPECT_EQ(Render(1470),
            std::vector<std::int16_t>(written.begin() + 2940, written.begin() + 5880));
  d.RenderMovie(this->movie_);
  EXPECT_EQ(this->Area(312, 232, 16, 16), this->Expected(2, 16, 16));
  EXPECT_FALSE(d.StartMovie(nullptr));
  EXPECT_FALSE(d.StopMovie(nullptr));
  EXPECT_FALSE(d.RenderMovie(nullptr));
  EXPECT_EQ(d.SetVolumeMovie(nullptr, 100), kScreenFailed);
}

TYPED_TEST(ScreenMovies, FilesThatCannotPlayMakeNoMovieAndLeaveNothing) {
  // Counts taken before the failing calls. They are compared again at the end, so a surface, sound
  // source or use of the output kept by a failed creation shows up.
  const int surfaces = screen::LiveSurfaceCount();
  const std::size_t sources = host::AudioOutput::Core().SourceCount();
  const int uses = host::AudioOutput::UseCount();
  qrvtools::WaveOptions wave;
  wave.samples = qrvtools::IndexedPcm(100);
  // A valid RIFF file of the wrong kind: it has the movie extension but holds a wave.
  WriteFile(this->folder_.Path() + "/sound.avi", qrvtools::BuildWaveFile(wave));
  ScreenDriver& d = this->driver_;
  EXPECT_EQ(d.CreateMovie(this->screen_, (this->folder_.Path() + "\\missing.avi").c_str(), false),
            nullptr);
  EXPECT_EQ(d.CreateMovie(this->screen_, (this->folder_.Path() + "\\sound.avi").c_str(), false),
            nullptr);
  EXPECT_EQ(d.CreateMovie(nullptr, "x.avi", false), nullptr);
  EXPECT_EQ(d.CreateMovie(this->screen_, nullptr, false), nullptr);
  AviOptions noVideo;
  noVideo.video = false;
  noVideo.sound = true;
  noVideo.soundSamples = qrvtools::IndexedPcm(100);
  EXPECT_EQ(this->Make(noVideo), nullptr);
  // An empty picture and one 5000 pixels wide. Sound is switched on so that refusing the picture
  // must also leave no sound source behind.
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{5000, 16}}) {
    AviOptions options;
    options.width = w;
    options.height = h;
    options.frames = 1;
    options.sound = true;
    EXPECT_EQ(this->Make(options), nullptr) << w;
  }
  EXPECT_EQ(screen::LiveSurfaceCount(), surfaces);
  EXPECT_EQ(host::AudioOutput::Core().SourceCount(), sources);
  EXPECT_EQ(host::AudioOutput::UseCount(), uses);
}

TYPED_TEST(ScreenMovies, TheFileIsFoundWhateverTheCaseOfItsName) {
  AviOptions options;
  // Written in lower case and opened with a capital, which on a case-sensitive file system works
  // only if the lookup ignores case.
  WriteFile(this->folder_.Path() + "/logo.avi", qrvtools::BuildAviFile(options));
  this->movie_ =
      this->driver_.CreateMovie(this->screen_, (this->folder_.Path() + "\\Logo.avi").c_str(), true);
  EXPECT_NE(this->movie_, nullptr);
}

TYPED_TEST(ScreenMovies, ReleaseGivesBackTheSoundAndTheOutput) {
  const std::size_t sources = host::AudioOutput::Core().SourceCount();
  const int uses = host::AudioOutput::UseCount();
  AviOptions options;
  options.sound = true;
  MovieRecord* movie = this->Make(options);
  ASSERT_NE(movie, nullptr);
  // The source and the use of the output are taken when the movie is made, before it is started.
  EXPECT_EQ(host::AudioOutput::Core().SourceCount(), sources + 1);
  EXPECT_EQ(host::AudioOutput::UseCount(), uses + 1);
  this->driver_.StartMovie(movie);
  this->driver_.RenderMovie(movie);
  this->driver_.ReleaseMovie(movie);
  EXPECT_EQ(host::AudioOutput::Core().SourceCount(), sources);
  EXPECT_EQ(host::AudioOutput::UseCount(), uses);
  this->driver_.ReleaseMovie(nullptr);
}

TYPED_TEST(ScreenMovies, CompressedPicturesDecodeCloseToTheirColours) {
  AviOptions options;
  options.width = 64;
  options.height = 48;
  options.frames = 5;
  options.sound = true;
  WriteFile(this->folder_.Path() + "/coded.avi", qrvtools::BuildEncodedAvi(options));
  this->movie_ = this->driver_.CreateMovie(this->screen_,
                                           (this->folder_.Path() + "\\coded.avi").c_str(), false);
  ASSERT_NE(this->movie_, nullptr) << qrvtools::EncodedAviCodecName();
  EXPECT_EQ(this->movie_->width, 64u);
  EXPECT_EQ(this->movie_->height, 48u);
  ScreenDriver& d = this->driver_;
  d.StartMovie(this->movie_);
  // Brings each channel back to the 0 to 255 scale from five bits, dropping the lowest green bit
  // of 5-6-5. Truncation alone can lose up to 7, as 207 becomes 25 and then 200, so the tolerance
  // of 8 below has to cover that as well as the codec's loss.
  const auto channels = [](std::uint16_t p) {
    if constexpr (std::is_same_v<TypeParam, screen::Rgb565>) {
      return std::array<int, 3>{(p >> 11) * 8, (p >> 6 & 31) * 8, (p & 31) * 8};
    } else {
      return std::array<int, 3>{(p >> 10 & 31) * 8, (p >> 5 & 31) * 8, (p & 31) * 8};
    }
  };
  for (int k = 0; k < 5; ++k) {
    // Picture 0 is due at once, so no sound is played before it. Each later picture needs its 1470
    // frames first, because the sound is the movie's clock.
    Render(1470 * (k == 0 ? 0 : 1));
    d.RenderMovie(this->movie_);
    // The middle of the picture, away from the odd top row.
    const std::uint16_t pixel = this->Area(320, 240, 1, 1)[0];
    const Rgb colour = MovieColour(k);
    const std::array<int, 3> want = {static_cast<int>(colour >> 16),
                                     static_cast<int>(colour >> 8 & 255),
                                     static_cast<int>(colour & 255)};
    const std::array<int, 3> got = channels(pixel);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 8) << k << " channel " << c;
  }
  EXPECT_EQ(screentest::DecoderOf(this->movie_).ConvertedPictures(), 5u);
}

TYPED_TEST(ScreenMovies, PicturesThatDoNotFitAreNotCopied) {
  // The second size is a single column too wide. Such a movie is still made and runs through its
  // two pictures, but nothing of it is drawn, not even a clipped part.
  for (const auto& [w, h] : {std::pair{800, 600}, std::pair{641, 480}}) {
    AviOptions options;
    options.width = w;
    options.height = h;
    options.frames = 2;
    MovieRecord* movie = this->Make(options);
    ASSERT_NE(movie, nullptr) << w;
    this->FillBack(11);
    const std::vector<std::uint16_t> before = this->Pixels();
    ScreenDriver& d = this->driver_;
    d.StartMovie(movie);
    EXPECT_TRUE(d.RenderMovie(movie)) << w;
    EXPECT_TRUE(d.RenderMovie(movie)) << w;
    EXPECT_FALSE(d.RenderMovie(movie)) << w;
    EXPECT_EQ(this->Pixels(), before) << w;
    d.ReleaseMovie(movie);
  }
}

TYPED_TEST(ScreenMovies, ALockedOrLostBackSurfaceTakesNothing) {
  AviOptions options;
  options.frames = 3;
  this->Open(options);
  ScreenDriver& d = this->driver_;
  d.StartMovie(this->movie_);
  const std::vector<std::uint16_t> before = this->Pixels();
  SurfaceHandle* back = d.GetBack(this->screen_);
  LockInfo lock{};
  ASSERT_TRUE(d.Lock(back, &lock));
  // The movie goes on although its picture cannot be copied: this call uses up picture 0 and the
  // one on the lost surface picture 1, which is why picture 2 is expected at the end.
  EXPECT_TRUE(d.RenderMovie(this->movie_));
  d.Unlock(&lock);
  EXPECT_EQ(this->Pixels(), before);
  screen::SimulateDisplayChange(this->screen_);
  this->screen_->back->lost = true;
  EXPECT_TRUE(d.RenderMovie(this->movie_));
  d.Restore(back);
  // The known pattern is put back after the restore, so the last picture is drawn over defined
  // contents.
  this->FillBack(3);
  EXPECT_EQ(this->Pixels(), before);
  // Once the back surface is back, so is the picture; the frame surface was lost too and
  // holds the next picture again.
  d.RenderMovie(this->movie_);
  EXPECT_EQ(this->Area(312, 232, 16, 16), this->Expected(2, 16, 16));
  d.FreeScreen(back);
}

}  // namespace
