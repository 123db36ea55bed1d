// One screen of text: 24 lines of 40 GBK characters (the first-level characters from B0A1 on)
// at size 16, and 24 lines of 80 ASCII characters (the glyph tables), drawn with DrawText through
// the in-process RGB565 DrawFont into a 640x480 memory surface. Ours with the glyph cache warm
// and cleared before every screen, beside FreeType's own monochrome rendering copied naively,
// SDL2_ttf's solid rendering blitted onto an RGB565 surface, and memcpy of the glyph pixels.
//
// The face is the one the game resolves for "宋体"; without one, a 16-pixel BDF of our own with
// the benchmark's characters. `--dump <file>` writes the drawn GBK screen as a PPM.

#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drivers/screen/in_process_binder.h"
#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/text/font_setup.h"
#include "game/core/text/text_draw.h"
#include "host/glyph_source.h"
#include "host/text.h"
#include "tools/archive/archive_writer.h"
#include "tools/font_writers/bdf_writer.h"
#include "tools/sample_data/sample_data.h"

namespace {

// The grid fills the surface: 24 lines stepped by 20 rows make 480, and 40 cells of 16 pixels or
// 80 cells of 8 make 640.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kLines = 24;
constexpr int kWideColumns = 40;
constexpr int kAsciiColumns = 80;
constexpr int kLineStep = 20;
constexpr double kFrameMicroseconds = 1e6 / 60;

// What every case shares: the texts, the face and our font object.
struct Setup {
  std::vector<std::string> wideLines;  // GBK
  std::vector<std::string> asciiLines;
  std::vector<std::string> wideUtf8;
  std::vector<std::string> asciiUtf8;
  std::string facePath;
  int faceIndex = 0;
  std::string faceName;
  std::unique_ptr<host::GlyphSource> source;
  // Both vectors get their full size here and are not resized later; surface.bits is pointed into
  // pixels at the end of MakeSetup, so a reallocation would leave it dangling.
  std::vector<SpriteChip> chips = std::vector<SpriteChip>(80);
  std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kWidth * kHeight);
  LockInfo surface{nullptr, kWidth, kHeight, kWidth, nullptr};
  std::filesystem::path folder;
};
Setup* setup = nullptr;

// The code points of a UTF-8 text.
std::vector<std::uint32_t> CodePoints(const std::string& utf8) {
  // Expects well-formed UTF-8. The lead byte gives the length and the high bits, then every
  // following byte adds six more: E5 AE 8B starts as 5, becomes 0x16E and ends as 0x5B8B.
  std::vector<std::uint32_t> points;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The mask narrows with the length, because longer sequences spend more lead bits on the
    // marker: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    std::uint32_t point = length == 1 ? b : b & (0x3F >> (length - 1));
    // The second condition keeps a sequence cut off at the end of the text from being read past
    // it.
    for (int k = 1; k < length && i + k < utf8.size(); ++k) {
      point = point << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    points.push_back(point);
    i += static_cast<std::size_t>(length);
  }
  return points;
}

// A 16-pixel BDF whose glyphs are boxes crossed by the code point's bits: legible enough to
// tell characters apart, and the same work for every renderer.
void WriteFallbackFont(const std::filesystem::path& path) {
  // Reads the UTF-8 lines in setup, so those must be filled in first.
  qrvtools::BdfFont font;
  font.family = "QRV Bench";
  std::map<std::uint32_t, bool> seen;
  for (const auto* lines : {&setup->wideUtf8, &setup->asciiUtf8}) {
    for (const std::string& line : *lines) {
      for (const std::uint32_t point : CodePoints(line)) {
        // Characters recur, above all in the ASCII lines; a code point gets its glyph at its first
        // appearance and is passed over after that.
        if (seen[point]) continue;
        seen[point] = true;
        // ASCII boxes are 7 wide and the others 15; with the one added below they take cells of 8
        // and 16, which keeps 80 or 40 columns within the 640 pixels.
        const int width = point < 0x80 ? 7 : 15;
        qrvtools::BdfGlyph glyph{point, width + 1, {}, 0, -2};
        for (int r = 0; r < 15; ++r) {
          std::string row(static_cast<std::size_t>(width), '.');
          for (int i = 0; i < width; ++i) {
            const bool edge = r == 0 || r == 14 || i == 0 || i == width - 1;
            // Every third diagonal shows one bit of the code point. For 'A' (0x41) the diagonal r
            // + i = 6 is drawn, since bit 6 is set, while r + i = 3 stays empty, since bit 3 is
            // clear.
            const bool bit = (point >> ((r + i) % 16) & 1) != 0 && (r + i) % 3 == 0;
            if (edge || bit) row[static_cast<std::size_t>(i)] = '#';
          }
          glyph.rows.push_back(row);
        }
        font.glyphs.push_back(glyph);
      }
    }
  }
  qrvtools::WriteBdf(path, font);
}

// Builds the shared state in dependency order: the lines, the folder, the face (the fallback font
// needs both), then the game's tables and fonts. Every benchmark case and Dump read the result, so
// it must run before them.
void MakeSetup() {
  setup = new Setup;
  int lead = 0xB0;
  int trail = 0xA1;
  for (int line = 0; line < kLines; ++line) {
    std::string wide;
    for (int k = 0; k < kWideColumns; ++k) {
      wide += static_cast<char>(lead);
      wide += static_cast<char>(trail);
      // A GBK row here has 94 trail bytes, A1 to FE, before the lead byte moves on. The 960
      // characters take ten full rows and 20 more, ending at BAB4, so none repeats and a cold
      // cache misses on each one.
      if (++trail > 0xFE) {
        trail = 0xA1;
        ++lead;
      }
    }
    std::string ascii;
    for (int k = 0; k < kAsciiColumns; ++k) ascii += static_cast<char>(33 + (line * 7 + k) % 94);
    setup->wideLines.push_back(wide);
    setup->asciiLines.push_back(ascii);
    setup->wideUtf8.push_back(host::ToUtf8(wide, host::TextEncoding::kGbk));
    // ASCII bytes are already valid UTF-8, so no conversion is needed.
    setup->asciiUtf8.push_back(ascii);
  }
  setup->folder = std::filesystem::temp_directory_path() /
                  ("qrv-text-bench-" + std::to_string(static_cast<long>(::getpid())));
  // The folder must exist before the fallback font and the sample data are written into it; the
  // process id in its name keeps runs at the same time apart.
  std::filesystem::create_directories(setup->folder);

  if (const std::optional<host::GlyphFaceFile> face = host::FindGameFace()) {
    // The path and index are kept beside the glyph source because FreeType and SDL2_ttf open the
    // file themselves, so that the renderers are compared on the same face.
    setup->facePath = face->path;
    setup->faceIndex = face->index;
    setup->faceName = "the installed face " + face->path;
    setup->source = host::OpenSystemGlyphSource();
  } else {
    setup->facePath = (setup->folder / "fallback.bdf").string();
    WriteFallbackFont(setup->facePath);
    setup->faceName = "no CJK face installed: a 16-pixel BDF of our own";
    setup->source = host::OpenGlyphSourceFile(setup->facePath);
  }

  // The game's font set-up on the sample glyph tables, our glyph source for the rest.
  DataFolder = setup->folder.string();
  ArenaInit();
  // The sample files go into the folder that DataFolder now names, ahead of loading the archive
  // tables.
  qrvtools::WriteDataFolder(setup->folder, qrvtools::SampleEntries());
  LoadArchiveTables();
  Font.rasterizer->SetGlyphSource(setup->source.get());
  SetupFonts();
  screen::BindInProcess<screen::Rgb565>(ScreenTable);
  for (int r = 0; r < 16; ++r) {
    // The ramp falls from 31 to 24, one level for every two rows.
    const auto grey = static_cast<std::uint16_t>(31 - r / 2);
    for (auto& pixel : setup->chips[64].rows[r].pixels) {
      // A five-bit grey goes into the upper five of green's six bits, hence the shift by 6 rather
      // than 5: 31 packs to 0xFFDF and 24 to 0xC618.
      pixel = static_cast<std::uint16_t>(grey << 11 | grey << 6 | grey);
    }
  }
  SetGlyphColourChips(setup->chips);
  setup->surface.bits = setup->pixels.data();
}

// Draws over whatever the surface holds, without clearing it, so the timing covers text alone. The
// last line starts at row 460, leaving 20 rows for its 16-row glyphs.
void DrawScreen(const std::vector<std::string>& lines) {
  for (int line = 0; line < kLines; ++line) {
    DrawText(&setup->surface, 0, line * kLineStep, 0,
             lines[static_cast<std::size_t>(line)].c_str());
  }
}

void Glyphs(benchmark::State& state, int perScreen) {
  // The library multiplies this kind of counter by the iterations and divides by the time, so the
  // caller passes the count for one screen: 960 glyphs in 100 us give 9.6 million per second.
  state.counters["glyphs/s"] =
      benchmark::Counter(perScreen, benchmark::Counter::kIsIterationInvariantRate);
}

void OursWarm(benchmark::State& state, bool wide) {
  const auto& lines = wide ? setup->wideLines : setup->asciiLines;
  // One untimed screen fills the glyph cache. It is repeated on every call, as the library may
  // call a case several times while it looks for an iteration count.
  DrawScreen(lines);
  for (auto _ : state) {
    DrawScreen(lines);
    benchmark::DoNotOptimize(setup->pixels.data());
  }
  Glyphs(state, kLines * (wide ? kWideColumns : kAsciiColumns));
}

void OursCold(benchmark::State& state) {
  for (auto _ : state) {
    // Resetting the cache is kept out of the measured time; what is timed is rendering the glyphs
    // anew and drawing them.
    state.PauseTiming();
    // Handing the source in again forgets every cached glyph.
    Font.rasterizer->SetGlyphSource(setup->source.get());
    state.ResumeTiming();
    DrawScreen(setup->wideLines);
    benchmark::DoNotOptimize(setup->pixels.data());
  }
  Glyphs(state, kLines * kWideColumns);
}

void FreeTypeMono(benchmark::State& state, bool wide) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 ||
      FT_New_Face(library, setup->facePath.c_str(), setup->faceIndex, &face) != 0) {
    state.SkipWithError("FreeType cannot open the face");
    return;
  }
  // The size our glyph source takes: a cell of 16 rows, the face's own bitmaps where it has a
  // strike of that size.
  if (FT_IS_SCALABLE(face)) {
    // Sizes are in 26.6 fixed point, so 16 * 64 is 16 pixels. REAL_DIM fits ascender minus
    // descender into that height, so the resulting ppem may differ from 16, and the strike search
    // below compares with the ppem actually obtained.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, 16 * 64, 0, 0};
    FT_Request_Size(face, &request);
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
      // A strike's y_ppem is 26.6 and is rounded to whole pixels before comparing: 896 + 32
      // shifted right by 6 gives 14.
      if ((face->available_sizes[i].y_ppem + 32) >> 6 == face->size->metrics.y_ppem) {
        FT_Select_Size(face, i);
        break;
      }
    }
  } else {
    // A face with bitmaps alone, such as the fallback BDF, cannot be scaled, so its first strike
    // is taken.
    FT_Select_Size(face, 0);
  }
  // Decoding UTF-8 happens before the timed loop, so the figure holds rendering and copying alone.
  std::vector<std::vector<std::uint32_t>> lines;
  for (const std::string& line : wide ? setup->wideUtf8 : setup->asciiUtf8) {
    lines.push_back(CodePoints(line));
  }
  // Read after the size is chosen, since the metrics belong to the active size; the shift turns
  // 26.6 into whole pixels.
  const int baseline = static_cast<int>(face->size->metrics.ascender >> 6);
  for (auto _ : state) {
    for (int line = 0; line < kLines; ++line) {
      int x = 0;
      for (const std::uint32_t point : lines[static_cast<std::size_t>(line)]) {
        // Every character is loaded and rendered again, with no cache in between; the glyph slot
        // is overwritten by the next load, so its bitmap is used up at once.
        FT_Load_Char(face, point, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int top = line * kLineStep + baseline - slot->bitmap_top;
        for (unsigned r = 0; r < bitmap.rows; ++r) {
          const int y = top + static_cast<int>(r);
          if (y < 0 || y >= kHeight) continue;
          for (unsigned i = 0; i < bitmap.width; ++i) {
            const int column = x + slot->bitmap_left + static_cast<int>(i);
            if (column < 0 || column >= kWidth) continue;
            // Monochrome bitmaps hold eight pixels per byte, leftmost in the highest bit, with
            // rows pitch bytes apart: pixel 10 of a row is bit 5 of its byte 1.
            if ((bitmap.buffer[r * static_cast<unsigned>(bitmap.pitch) + i / 8] >> (7 - i % 8) &
                 1) != 0) {
              setup->pixels[static_cast<std::size_t>(y * kWidth + column)] = 0xFFFF;
            }
          }
        }
        x += static_cast<int>(slot->advance.x >> 6);
      }
    }
    benchmark::DoNotOptimize(setup->pixels.data());
  }
  // The face goes first, because closing the library destroys the faces still open in it.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  Glyphs(state, kLines * (wide ? kWideColumns : kAsciiColumns));
}

void SdlTtfSolid(benchmark::State& state, bool wide) {
  if (TTF_Init() != 0) {
    state.SkipWithError("SDL2_ttf cannot start");
    return;
  }
  TTF_Font* font = TTF_OpenFontIndex(setup->facePath.c_str(), 16, setup->faceIndex);
  // The surface wraps setup's pixels without copying them, so this case writes to the same memory
  // as the others; freeing the surface leaves that memory alone. The pitch is in bytes, two per
  // pixel.
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(setup->pixels.data(), kWidth, kHeight,
                                                           16, kWidth * 2, SDL_PIXELFORMAT_RGB565);
  if (font == nullptr || target == nullptr) {
    state.SkipWithError("SDL2_ttf cannot open the face");
  } else {
    const SDL_Color white{255, 255, 255, 255};
    const auto& lines = wide ? setup->wideUtf8 : setup->asciiUtf8;
    for (auto _ : state) {
      for (int line = 0; line < kLines; ++line) {
        // A whole line is rendered into a new surface each time, so its allocation and release
        // count towards the measured time.
        SDL_Surface* text =
            TTF_RenderUTF8_Solid(font, lines[static_cast<std::size_t>(line)].c_str(), white);
        // A blit reads just x and y of the target rectangle and writes the clipped result back
        // into it, so it is made afresh for each line.
        SDL_Rect place{0, line * kLineStep, 0, 0};
        if (text != nullptr) SDL_BlitSurface(text, nullptr, target, &place);
        SDL_FreeSurface(text);
      }
      benchmark::DoNotOptimize(setup->pixels.data());
    }
    Glyphs(state, kLines * (wide ? kWideColumns : kAsciiColumns));
  }
  // Reached on success and on failure alike, so each pointer is tested. The font must be closed
  // before TTF_Quit.
  if (target != nullptr) SDL_FreeSurface(target);
  if (font != nullptr) TTF_CloseFont(font);
  TTF_Quit();
}

// The floor: the glyphs' pixels copied as 16x16 blocks from an image drawn beforehand.
void MemcpyGlyphPixels(benchmark::State& state) {
  constexpr int kBlocks = kLines * kWideColumns;
  // Each block's 256 pixels lie together here, while in the target its rows are 640 pixels apart,
  // as they are on a real screen.
  std::vector<std::uint16_t> drawn(static_cast<std::size_t>(kBlocks) * 256);
  for (std::size_t k = 0; k < drawn.size(); ++k)
    drawn[k] = static_cast<std::uint16_t>(k * 2654435761u >> 16);
  for (auto _ : state) {
    for (int b = 0; b < kBlocks; ++b) {
      // Block 41 is the second cell of the second line, so it lands at x = 16, y = 20.
      const int x = (b % kWideColumns) * 16;
      const int y = (b / kWideColumns) * kLineStep;
      for (int r = 0; r < 16; ++r) {
        // One glyph row is 16 pixels of two bytes, hence 32 bytes.
        std::memcpy(&setup->pixels[static_cast<std::size_t>((y + r) * kWidth + x)],
                    &drawn[static_cast<std::size_t>(b * 256 + r * 16)], 32);
      }
    }
    benchmark::DoNotOptimize(setup->pixels.data());
  }
  Glyphs(state, kBlocks);
}

// The console figures, then one table of every case per screen and as a share of a frame.
class FrameShareReporter : public benchmark::ConsoleReporter {
 public:
  FrameShareReporter() : ConsoleReporter(OO_Tabular) {}

  // Called as results come in, so rows are collected here and printed together in Finalize.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregates, failed cases and runs without iterations stay out of the table; the last would
      // also divide by zero.
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        // CPU time: the machines that run this are shared, and the frame is one thread's.
        const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        const auto glyphs = run.counters.find("glyphs/s");
        rows_.push_back({run.benchmark_name(), seconds * 1e6,
                         glyphs != run.counters.end() ? glyphs->second.value : 0});
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fflush(out);
    std::fprintf(out, "\nOne 640x480 screen of text at size 16; face: %s\n\n",
                 setup->faceName.c_str());
    std::fprintf(out,
                 "| case | CPU us per screen | glyphs per second | share of a 60 Hz frame |\n");
    std::fprintf(out, "|---|---:|---:|---:|\n");
    for (const Row& row : rows_) {
      // The share is taken of 16,666.7 us, one frame at 60 Hz: a screen that costs 1,000 us shows
      // as 6.00 %.
      std::fprintf(out, "| %s | %.1f | %.3g | %.2f %% |\n", row.name.c_str(), row.micro,
                   row.glyphsPerSecond, 100 * row.micro / kFrameMicroseconds);
    }
    std::fflush(out);
  }

 private:
  struct Row {
    std::string name;
    double micro;
    double glyphsPerSecond;
  };
  std::vector<Row> rows_;
};

void Dump(const std::string& path) {
  // A dark blue ground, so that the light glyphs stand out; it becomes (8, 12, 57) in the file.
  std::fill(setup->pixels.begin(), setup->pixels.end(), 0x0867);
  DrawScreen(setup->wideLines);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "text_bench: cannot write %s\n", path.c_str());
    return;
  }
  std::fprintf(file, "P6\n%d %d\n255\n", kWidth, kHeight);
  for (const std::uint16_t p : setup->pixels) {
    // Each channel is widened to eight bits by repeating its top bits below it, so full scale
    // stays full: 0xFFFF becomes 255, 255, 255 and not 248, 252, 248.
    const unsigned char rgb[3] = {static_cast<unsigned char>((p >> 11) << 3 | (p >> 13)),
                                  static_cast<unsigned char>((p >> 5 & 63) << 2 | (p >> 9 & 3)),
                                  static_cast<unsigned char>((p & 31) << 3 | (p >> 2 & 7))};
    std::fwrite(rgb, 1, 3, file);
  }
  std::fclose(file);
  std::printf("wrote %s (face: %s)\n", path.c_str(), setup->faceName.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> dump;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // Our own flag is taken out because the library would report it as unrecognized. A trailing
    // --dump with no file name is passed on and so ends the program with that report.
    if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
      dump = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  // Comes after the flag check, so a mistyped command line leaves no temporary folder behind.
  MakeSetup();
  if (dump) Dump(*dump);

  const auto add = [](const char* name, auto fn) {
    benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMicrosecond);
  };
  add("ours/gbk_cache_warm", [](benchmark::State& state) { OursWarm(state, true); });
  // The cold case exists for GBK text alone; the ASCII lines are drawn from the glyph tables.
  add("ours/gbk_cache_cold", OursCold);
  add("freetype/gbk_mono", [](benchmark::State& state) { FreeTypeMono(state, true); });
  add("sdl_ttf/gbk_solid", [](benchmark::State& state) { SdlTtfSolid(state, true); });
  add("memcpy/gbk_glyph_pixels", MemcpyGlyphPixels);
  add("ours/ascii_tables", [](benchmark::State& state) { OursWarm(state, false); });
  add("freetype/ascii_mono", [](benchmark::State& state) { FreeTypeMono(state, false); });
  add("sdl_ttf/ascii_solid", [](benchmark::State& state) { SdlTtfSolid(state, false); });

  FrameShareReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Order matters from here: the fonts are released and the rasterizer lets go of the glyph source
  // before the source is destroyed, since it was handed a bare pointer. The folder, which may hold
  // the face file, goes last.
  ReleaseFonts();
  Font.rasterizer->SetGlyphSource(nullptr);
  setup->source.reset();
  std::filesystem::remove_all(setup->folder);
  return 0;
}
