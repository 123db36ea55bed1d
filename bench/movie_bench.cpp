// The work of one movie picture: RenderMovie's decode, conversion and centred copy for raw
// 320x240, raw 640x480 and cinepak 640x480 movies in both layouts, on a fake clock that moves
// one frame period a call (so the figure is work, not waiting). Printed beside the 15 fps frame
// period of 66,667 us and swscale's conversion alone of the same picture. --frames=N makes the
// movies N pictures long (30; coding them takes most of the run, so the smoke run makes 2).

#include <benchmark/benchmark.h>
#include <stdlib.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "drivers/screen/in_process_binder.h"
#include "host/audio_output.h"
#include "host/clock.h"
#include "tests/support/temp_folder.h"
#include "tools/media_writers/avi_writer.h"
#include "tools/media_writers/encoded_movie_writer.h"

namespace {

int gFrames = 30;

host::FakeClock gClock;
qrvtest::TempFolder* gFolder = nullptr;

// Pictures that change every frame, so every picture is decoded and converted anew.
qrvtools::Rgb Busy(int frame, int x, int y) {
  return static_cast<qrvtools::Rgb>((x * 7 + y * 13 + frame * 29) * 2654435761u) & 0xF8F8F8;
}

std::string WriteMovie(const std::string& name, int width, int height, bool encoded) {
  qrvtools::AviOptions options;
  options.width = width;
  options.height = height;
  options.frames = gFrames;
  options.picture = Busy;
  const std::vector<std::uint8_t> bytes =
      encoded ? qrvtools::BuildEncodedAvi(options) : qrvtools::BuildAviFile(options);
  const std::string path = gFolder->Path() + "/" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

template <class Layout>
void RenderPictures(benchmark::State& state, const std::string& path) {
  ScreenDriver driver;
  screen::BindInProcess<Layout>(driver);
  ScreenRecord* screen = driver.InitScreen(0, 0, nullptr, true, true);
  MovieRecord* movie = driver.CreateMovie(screen, path.c_str(), false);
  if (movie == nullptr) {
    state.SkipWithError("the movie does not open");
    driver.ExitScreen(screen);
    return;
  }
  driver.StartMovie(movie);
  for (auto _ : state) {
    gClock.Advance(67);
    if (!driver.RenderMovie(movie)) {
      state.PauseTiming();
      driver.ReleaseMovie(movie);
      movie = driver.CreateMovie(screen, path.c_str(), false);
      driver.StartMovie(movie);
      state.ResumeTiming();
    }
  }
  driver.ReleaseMovie(movie);
  driver.ExitScreen(screen);
  state.counters["frame_period_us"] = 66667;
}

std::string gRaw320;
std::string gRaw640;
std::string gCinepak640;

void BM_Raw320x240Rgb565(benchmark::State& s) { RenderPictures<screen::Rgb565>(s, gRaw320); }
void BM_Raw320x240Rgb555(benchmark::State& s) { RenderPictures<screen::Rgb555>(s, gRaw320); }
void BM_Raw640x480Rgb565(benchmark::State& s) { RenderPictures<screen::Rgb565>(s, gRaw640); }
void BM_Raw640x480Rgb555(benchmark::State& s) { RenderPictures<screen::Rgb555>(s, gRaw640); }
void BM_Cinepak640x480Rgb565(benchmark::State& s) {
  RenderPictures<screen::Rgb565>(s, gCinepak640);
}
void BM_Cinepak640x480Rgb555(benchmark::State& s) {
  RenderPictures<screen::Rgb555>(s, gCinepak640);
}
BENCHMARK(BM_Raw320x240Rgb565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw320x240Rgb555)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw640x480Rgb565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw640x480Rgb555)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cinepak640x480Rgb565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cinepak640x480Rgb555)->Unit(benchmark::kMicrosecond);

// swscale's conversion alone: a 24-bit picture (raw movies; cinepak decodes to 24-bit too)
// into 16 bits, as the decoder asks for it.
void ScaleAlone(benchmark::State& state, int width, int height, AVPixelFormat to) {
  std::vector<std::uint8_t> from(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<std::uint8_t>(i * 37);
  std::vector<std::uint16_t> out(static_cast<std::size_t>(width) * height);
  SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, to, SWS_POINT,
                                   nullptr, nullptr, nullptr);
  const std::uint8_t* planes[1] = {from.data()};
  const int strides[1] = {width * 3};
  std::uint8_t* outPlanes[1] = {reinterpret_cast<std::uint8_t*>(out.data())};
  const int outStrides[1] = {width * 2};
  for (auto _ : state) {
    sws_scale(sws, planes, strides, 0, height, outPlanes, outStrides);
    benchmark::DoNotOptimize(out.data());
  }
  sws_freeContext(sws);
  state.counters["frame_period_us"] = 66667;
}
void BM_SwsScaleAlone320x240(benchmark::State& s) { ScaleAlone(s, 320, 240, AV_PIX_FMT_RGB565LE); }
void BM_SwsScaleAlone640x480(benchmark::State& s) { ScaleAlone(s, 640, 480, AV_PIX_FMT_RGB565LE); }
BENCHMARK(BM_SwsScaleAlone320x240)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwsScaleAlone640x480)->Unit(benchmark::kMicrosecond);

// Reference line: the frame period of a 15 fps movie.
void BM_FramePeriod15Fps(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(1.0 / 15);
}
BENCHMARK(BM_FramePeriod15Fps)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// Takes the bench's own flags out of argv.
void ReadOwnFlags(int& argc, char** argv) {
  int kept = 1;
  for (int n = 1; n < argc; ++n) {
    const std::string_view arg = argv[n];
    if (arg.starts_with("--frames=")) {
      gFrames = std::max(1, std::atoi(argv[n] + std::string_view("--frames=").size()));
    } else {
      argv[kept++] = argv[n];
    }
  }
  argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  host::AudioOutput::SetManualMode(true);
  host::SetClock(&gClock);
  qrvtest::TempFolder folder;
  gFolder = &folder;
  ReadOwnFlags(argc, argv);
  gRaw320 = WriteMovie("raw320.avi", 320, 240, false);
  gRaw640 = WriteMovie("raw640.avi", 640, 480, false);
  gCinepak640 = WriteMovie("cinepak640.avi", 640, 480, true);
  std::printf("movie pictures: %s for the coded movie\n", qrvtools::EncodedAviCodecName().c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
