/*
 * Checks the built screen libraries from outside: their exported names, how those names bind into
 * a ScreenDriver table, how they load and unload, and the pixels they draw. Most tests open a
 * library by path, look up its entries, and either call one directly or bind the whole table
 * first. Expected results come from the pixel model, from fixed numbers, or from a second library
 * of the same layout. Tests that open a screen must call ExitScreen before the library goes, since
 * the bound pointers lead into its code.
 */
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "drivers/contracts/screen_driver.h"
#include "host/library.h"
#include "host/messages.h"
#include "tests/drivers/screen/contract_libraries.h"
#include "tests/drivers/screen/screen_test_support.h"
#include "tests/support/canary_image.h"
#include "tests/support/metaball_model.h"
#include "tests/support/metaball_scene.h"
#include "tests/support/pixel_random.h"
#include "tests/support/temp_folder.h"
#include "tools/media_writers/avi_writer.h"

namespace {

using screentest::BuiltLibraries;
using screentest::LibraryPath;

// A fixed list, unlike BuiltLibraries, so the tests that loop over it fail if one of the four
// files is absent instead of passing over it.
const char* const kLibraries[] = {"OculoPA", "OculoPB", "OculoXA", "OculoXB"};

// The names a shared library defines in its dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  std::set<std::string> names;
  // A file that can't be opened reads as empty and ends here with an empty set, which the export
  // test then reports as a mismatch.
  if (file.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  // Copied out with memcpy because a char buffer gives no promise of the alignment that Elf64_Ehdr
  // needs.
  std::memcpy(&header, file.data(), sizeof(header));
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  // The section table has to lie within the bytes read before it is copied in one piece.
  if (header.e_shoff + sections.size() * sizeof(Elf64_Shdr) > file.size()) return names;
  std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& section : sections) {
    // For a SHT_DYNSYM section, sh_link is the index of the string table holding its names, so it
    // must be a valid index before it is used below.
    if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    // Entry 0 of an ELF symbol table is the reserved null symbol, so the walk starts at 1.
    for (std::size_t i = 1; i < section.sh_size / sizeof(Elf64_Sym); ++i) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, file.data() + section.sh_offset + i * sizeof(Elf64_Sym), sizeof(symbol));
      const int binding = ELF64_ST_BIND(symbol.st_info);
      // SHN_UNDEF marks a symbol the library imports. Of the defined ones, only global and weak
      // bindings are visible to other modules, so local ones are dropped too.
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) {
        continue;
      }
      // st_name is an offset into the string table, where the name ends with a zero byte.
      names.insert(file.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

// Views the table as a plain array of pointers, so a new entry is covered without naming it here.
// This holds only while ScreenDriver consists of exactly kScreenDriverSlotCount pointer-sized
// members; any other kind of member would break the copy.
bool EverySlotFilled(const ScreenDriver& driver) {
  void* slots[kScreenDriverSlotCount];
  std::memcpy(slots, &driver, sizeof(slots));
  return std::all_of(std::begin(slots), std::end(slots), [](void* slot) { return slot; });
}

// Each library's DrawMetaballs gives the model's image and side effects in its own layout
// (OculoPA and OculoXA are RGB565, OculoPB and OculoXB RGB555).
TEST(ScreenContract, EachLibraryDrawsMetaballsAsTheModel) {
  const std::vector<std::string> names = BuiltLibraries();
  // The loop below follows the build's list, so without these two checks a list lacking a windowed
  // library would just test less and still pass.
  EXPECT_NE(std::find(names.begin(), names.end(), "OculoPA"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "OculoPB"), names.end());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const pixel_model::Layout layout = screentest::LibraryLayout(name);
    host::Library library;
    ASSERT_TRUE(library.Open(LibraryPath(name))) << library.Error();
    auto draw = reinterpret_cast<screen_fn::DrawMetaballs>(library.Symbol("DrawMetaballs"));
    ASSERT_NE(draw, nullptr);
    // The first seed whose scene has a few balls over a sizeable area.
    for (std::uint32_t seed = 1;; ++seed) {
      // The search has no upper limit and ends only at the break, after one scene has been
      // compared. A given seed decides the scene, so the seed in the trace is enough to repeat a
      // failure.
      pixel_model::PixelRandom random(seed);
      // The image is 672 pixels wide while the scene is made for 640, so the two widths can't be
      // mistaken for each other unnoticed in the call.
      pixel_model::CanaryImage actual(672, 480, layout, random);
      pixel_model::MetaballScene scene = pixel_model::RandomScene(random, layout, 640, 480);
      const RECT& a = scene.area;
      // An area 200 wide and 100 high with 8 balls is accepted; 199 wide, 99 high or 7 balls moves
      // on to the next seed.
      if (scene.count < 8 || a.right - a.left < 200 || a.bottom - a.top < 100) continue;
      SCOPED_TRACE("seed " + std::to_string(seed));
      // The copy has to be taken before either side draws, so that model and library start from
      // the same pixels.
      pixel_model::CanaryImage expected = actual;
      const pixel_model::MetaballOutcome outcome =
          pixel_model::DrawMetaballs(scene.Params(expected.info()));
      draw(scene.Params(actual.info()));
      EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
      // The model hands back its side effects as a value, while the library's are looked for in
      // the scene it was given, so this check must follow the draw call.
      EXPECT_TRUE(scene.Matches(outcome));
      break;
    }
  }
}

TEST(ScreenContract, EveryEntryNameResolvesInEachLibrary) {
  for (const char* name : kLibraries) {
    SCOPED_TRACE(name);
    host::Library library;
    ASSERT_TRUE(library.Open(LibraryPath(name))) << library.Error();
    for (const char* entry : kScreenEntryNames) {
      EXPECT_NE(library.Symbol(entry), nullptr) << entry;
    }
  }
}

// Reads the symbol table from the file instead of asking the loader, because a lookup by name can
// show a missing entry but not an extra one. Comparing whole sets catches both.
TEST(ScreenContract, LibrariesExportExactlyTheEntryNames) {
  const std::set<std::string> expected(std::begin(kScreenEntryNames), std::end(kScreenEntryNames));
  for (const char* name : kLibraries) {
    SCOPED_TRACE(name);
    std::set<std::string> exported = DefinedDynamicSymbols(LibraryPath(name));
    // The toolchain's startup code can add _init and _fini to a shared library. Erasing a name
    // that isn't there does nothing, so either case passes.
    exported.erase("_init");
    exported.erase("_fini");
    EXPECT_EQ(exported, expected);
  }
}

TEST(ScreenContract, GameTableBindsByNameFromEachLibrary) {
  for (const char* name : kLibraries) {
    SCOPED_TRACE(name);
    host::Library library;
    ASSERT_TRUE(library.Open(LibraryPath(name))) << library.Error();
    ScreenDriver driver;
    // BindScreenDriver returns null when every name was found, and otherwise the name that failed.
    EXPECT_EQ(BindScreenDriver(driver, [&](const char* entry) { return library.Symbol(entry); }),
              nullptr);
    EXPECT_TRUE(EverySlotFilled(driver));
    // A filled slot could still hold the wrong function, so one slot is also compared with the
    // address found under its own name.
    EXPECT_EQ(reinterpret_cast<void*>(driver.CheckPixelFormat), library.Symbol("CheckPixelFormat"));
  }
}

TEST(ScreenContract, BindingStopsAtTheFirstMissingEntry) {
  host::Library library;
  ASSERT_TRUE(library.Open(LibraryPath("OculoPA"))) << library.Error();
  ScreenDriver driver;
  // The lookup pretends that Flip is absent and answers truthfully for the rest, which needs no
  // specially built library.
  const char* missing = BindScreenDriver(driver, [&](const char* entry) {
    return std::strcmp(entry, "Flip") == 0 ? nullptr : library.Symbol(entry);
  });
  ASSERT_NE(missing, nullptr);
  EXPECT_STREQ(missing, "Flip");
  // These three depend on the binding order: GetEnable3D comes before Flip and stays bound, while
  // CheckPixelFormat comes after it and must be null. Reordering the entry names can break this
  // test.
  EXPECT_NE(driver.GetEnable3D, nullptr);
  EXPECT_EQ(driver.Flip, nullptr);
  EXPECT_EQ(driver.CheckPixelFormat, nullptr);
}

TEST(ScreenContract, BothLibrariesLoadedAtOnceAreIndependent) {
  // Set before either library is opened and kept until the test ends, so both see an RGB565
  // display. OculoPA then accepts the format and OculoPB refuses it.
  screentest::ScopedEnv format("QRV_DISPLAY_FORMAT", "RGB565");
  host::Library pa;
  host::Library pb;
  ASSERT_TRUE(pa.Open(LibraryPath("OculoPA"))) << pa.Error();
  ASSERT_TRUE(pb.Open(LibraryPath("OculoPB"))) << pb.Error();
  auto paCheck = reinterpret_cast<screen_fn::CheckPixelFormat>(pa.Symbol("CheckPixelFormat"));
  auto pbCheck = reinterpret_cast<screen_fn::CheckPixelFormat>(pb.Symbol("CheckPixelFormat"));
  ASSERT_NE(paCheck, nullptr);
  ASSERT_NE(pbCheck, nullptr);
  // Both libraries export the same names, so equal addresses would mean that one library's symbol
  // had been resolved to the other's.
  EXPECT_NE(reinterpret_cast<void*>(paCheck), reinterpret_cast<void*>(pbCheck));
  EXPECT_TRUE(paCheck());
  EXPECT_FALSE(pbCheck());
}

TEST(ScreenContract, LibraryUnloadsAndLoadsAgainAfterExitScreen) {
  for (const char* name : kLibraries) {
    SCOPED_TRACE(name);
    const std::string path = LibraryPath(name);
    // The second cycle shows that a library can start afresh after being unloaded, with nothing
    // left over from the first.
    for (int cycle = 0; cycle < 2; ++cycle) {
      SCOPED_TRACE(cycle);
      host::Library library;
      ASSERT_TRUE(library.Open(path)) << library.Error();
      ScreenDriver driver;
      ASSERT_EQ(BindScreenDriver(driver, [&](const char* entry) { return library.Symbol(entry); }),
                nullptr);
      ScreenRecord* screen = driver.InitScreen(100, 200, &screentest::RecordingProc, true, true);
      ASSERT_NE(screen, nullptr);
      // The handle from GetBack is given back with FreeScreen once the lock on it has been
      // released.
      SurfaceHandle* back = driver.GetBack(screen);
      LockInfo lock{};
      EXPECT_TRUE(driver.Lock(back, &lock));
      EXPECT_TRUE(driver.Unlock(&lock));
      driver.FreeScreen(back);
      std::uint32_t lastTime = 0;
      EXPECT_EQ(driver.Flip(screen, &lastTime, 0, 1, false), 1u);
      driver.ExitScreen(screen);
      host::Message message;
      EXPECT_FALSE(host::WaitMessage(message));
      // From here on the pointers in driver lead into unloaded code and must not be called.
      library.Close();
      // A reference still held on the library would keep it loaded after Close, and this check
      // would show it.
      EXPECT_FALSE(host::IsLibraryLoaded(path));
    }
  }
}

// Each library draws glyphs with its own layout's shade: a diagonal's smoothing pixel of a
// white pattern is the shade mask itself.
TEST(ScreenContract, EachLibraryDrawsGlyphsInItsLayout) {
  // Both shades are about half of white in their layout: 0x7BCF splits into 15, 30, 15 as RGB565,
  // and 0x3DEF into 15, 15, 15 as RGB555.
  const struct {
    const char* name;
    std::uint16_t shade;
  } cases[] = {{"OculoPA", 0x7BCF}, {"OculoPB", 0x3DEF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::Library library;
    ASSERT_TRUE(library.Open(LibraryPath(c.name))) << library.Error();
    auto drawFont = reinterpret_cast<screen_fn::DrawFont>(library.Symbol("DrawFont"));
    ASSERT_NE(drawFont, nullptr);
    // The 0x1111 background marks pixels that the glyph drawing left alone.
    std::vector<std::uint16_t> pixels(32 * 32, 0x1111);
    LockInfo target{nullptr, 32, 32, 32, pixels.data()};
    SpriteChip white{};
    for (auto& row : white.rows) std::fill(std::begin(row.pixels), std::end(row.pixels), 0xFFFF);
    // A glyph row takes two bytes with the leftmost pixel in the top bit, so glyph[2] begins row 1
    // and its 0x40 is column 1.
    std::uint8_t glyph[16 * 2] = {};
    glyph[0] = 0x80;  // (0, 0)
    glyph[2] = 0x40;  // (1, 1)
    drawFont(&target, 4, 4, 16, &white, glyph);
    // Drawn at (4, 4), the two set bits land on (4, 4) and (5, 5), and the corners between them,
    // (5, 4) and (4, 5), take the shade. (6, 6) has no bit of its own but lies one step right and
    // down of the last set pixel and becomes 0; (7, 7) stays untouched.
    EXPECT_EQ(pixels[4 * 32 + 4], 0xFFFF);
    EXPECT_EQ(pixels[5 * 32 + 5], 0xFFFF);
    EXPECT_EQ(pixels[4 * 32 + 5], c.shade);
    EXPECT_EQ(pixels[5 * 32 + 4], c.shade);
    EXPECT_EQ(pixels[6 * 32 + 6], 0);
    EXPECT_EQ(pixels[7 * 32 + 7], 0x1111);
  }
}

TEST(ScreenContract, OnlyTheFullScreenBuildsSayTheyAreFullScreen) {
  const struct {
    const char* name;
    bool fullScreen;
  } cases[] = {{"OculoPA", false}, {"OculoPB", false}, {"OculoXA", true}, {"OculoXB", true}};
  for (const auto& c : cases) {
    host::Library library;
    ASSERT_TRUE(library.Open(LibraryPath(c.name))) << library.Error();
    // Called right after loading with no InitScreen, so the answer can't depend on an open screen.
    auto isFullScreen = reinterpret_cast<screen_fn::IsFullScreen>(library.Symbol("IsFullScreen"));
    ASSERT_NE(isFullScreen, nullptr);
    EXPECT_EQ(isFullScreen(), c.fullScreen) << c.name;
  }
}

// One fixed sequence of drawing calls into the back page of an open screen, read back.
std::vector<std::uint16_t> DrawSequence(const std::string& name) {
  host::Library library;
  // Checks here are EXPECT because the fatal ASSERT forms need a function returning void. When no
  // screen opens, the empty result makes the caller's size check stop the test.
  EXPECT_TRUE(library.Open(LibraryPath(name))) << library.Error();
  ScreenDriver d;
  EXPECT_EQ(BindScreenDriver(d, [&](const char* entry) { return library.Symbol(entry); }), nullptr);
  ScreenRecord* screen = d.InitScreen(0, 0, &screentest::RecordingProc, true, true);
  EXPECT_NE(screen, nullptr);
  if (screen == nullptr) return {};
  const RECT view{0, 0, 640, 480};
  d.SetViewPort(screen, &view);
  D3DTLVERTEX vertices[3] = {{20, 300, 0, 1, 0xFF30A050, 0, 0, 0},
                             {300, 320, 0, 1, 0xFF8040F0, 0, 0, 0},
                             {120, 470, 0, 1, 0xFFF0F0F0, 0, 0, 0}};
  const PrimitiveList triangles{0, 1, 1, 0, 3, 0, 2, 1, vertices, nullptr};
  d.DrawPrimitivesEmu(screen, &triangles);

  // Device lists with 3-D on: Gouraud, indexed additive and textured triangles, 3-D lines.
  EXPECT_TRUE(d.GetEnable3D(screen));
  // Textures 0 and 2 are the ones the textured lists below refer to. The third argument to
  // FillCanary is a multiple of 3 for texture 0 and two more than one for texture 2, so no row
  // value is shared between them.
  for (const std::int32_t n : {0, 2}) {
    SurfaceHandle* texture = d.GetTexture(screen, n);
    LockInfo texels{};
    EXPECT_TRUE(d.Lock(texture, &texels));
    for (std::uint32_t y = 0; y < texels.height; ++y) {
      screentest::FillCanary(texels.bits + static_cast<std::size_t>(y) * texels.pitch, texels.width,
                             y * 3 + static_cast<std::uint32_t>(n));
    }
    d.Unlock(&texels);
    d.FreeScreen(texture);
  }
  D3DTLVERTEX fan[4] = {{330, 250, 0, 1, 0xFF102030, 0, 0, 0},
                        {630, 260, 0, 1, 0xFFF08040, 0, 0, 0},
                        {600, 470, 0, 1, 0xFF40F080, 0, 0, 0},
                        {340, 460, 0, 1, 0xFF8040F0, 0, 0, 0}};
  std::uint16_t fanIndices[6] = {0, 1, 2, 0, 2, 3};
  // The texture coordinates run from -0.5 to 2.0, so sampling beyond the 0 to 1 range is compared
  // as well.
  D3DTLVERTEX textured[3] = {{350, 270, 0, 1, 0xFFFFFFFF, 0, -0.5F, 0.25F},
                             {620, 300, 0, 1, 0x80C0C0C0, 0, 1.75F, 0.5F},
                             {400, 460, 0, 1, 0xC0FFFFFF, 0, 0.5F, 2.0F}};
  D3DTLVERTEX lines[5] = {{5, 5, 0, 1, 0xFFFF0000, 0, 0, 0},
                          {635, 475, 0, 1, 0xFF0000FF, 0, 0, 0},
                          {5, 475, 0, 1, 0x8000FF00, 0, 0, 0},
                          {635, 5, 0, 1, 0x80FFFFFF, 0, 0, 0},
                          {320, 240, 0, 1, 0xFF000000, 0, 0, 0}};
  // The fifth and sixth values match the vertex and index array sizes, as in 4 and 6 for the fan,
  // and must be kept in step with them. The fourth is 0 or 2 for the textured lists and -1 for the
  // others.
  const PrimitiveList deviceLists[] = {
      {0, 2, 1, -1, 3, 0, 2, 1, vertices, nullptr},
      {0, 2, 1, -1, 4, 6, 2, 2, fan, fanIndices},
      {2, 2, 1, 0, 3, 0, 2, 1, textured, nullptr},
      {3, 2, 1, 2, 3, 0, 5, 6, textured, nullptr},
  };
  for (const PrimitiveList& list : deviceLists) EXPECT_EQ(d.DrawPrimitives(screen, &list), 0);
  const PrimitiveList lineList{1, 2, 1, -1, 5, 0, 5, 6, lines, nullptr};
  d.DrawLines(screen, &lineList, true);
  d.DrawConnectLines(screen, &lineList, true);
  d.EndScene(screen);

  // A movie of 24-bit and one of 16-bit pictures, centred in the back page, each played past
  // its end (its last picture stays), stopped and started again on the way.
  qrvtest::TempFolder folder;
  // The 200 by 120 movie covers (220, 180) to (420, 300) and the later 90 by 50 one lies wholly
  // inside it, so the last pictures of both remain partly visible.
  for (const int bits : {24, 16}) {
    qrvtools::AviOptions options;
    options.width = bits == 24 ? 200 : 90;
    options.height = bits == 24 ? 120 : 50;
    options.frames = 3;
    options.bitsPerPixel = bits;
    const std::string file = "m" + std::to_string(bits) + ".avi";
    const std::vector<std::uint8_t> bytes = qrvtools::BuildAviFile(options);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before CreateMovie opens it.
    std::ofstream(folder.Path() + "/" + file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // The path is joined with a backslash although the file was written with a slash, so
    // CreateMovie has to accept Windows separators.
    MovieRecord* movie = d.CreateMovie(screen, (folder.Path() + "\\" + file).c_str(), false);
    EXPECT_NE(movie, nullptr) << file;
    if (movie == nullptr) continue;
    // Without a sound stream there is no level to set.
    EXPECT_EQ(d.SetVolumeMovie(movie, 32768), kScreenFailed);
    EXPECT_TRUE(d.StartMovie(movie));
    EXPECT_TRUE(d.RenderMovie(movie));
    EXPECT_TRUE(d.StopMovie(movie));
    EXPECT_TRUE(d.StartMovie(movie));
    // With the call before the stop this makes five renders for three pictures. Their results are
    // not checked; only the pixels left behind count.
    for (int call = 0; call < 4; ++call) d.RenderMovie(movie);
    d.ReleaseMovie(movie);
  }

  SurfaceHandle* back = d.GetBack(screen);
  LockInfo lock{};
  EXPECT_TRUE(d.Lock(back, &lock));
  // Only the top 200 rows are refilled. Below them, the later drawing lands on what the triangles,
  // lines and movies left, so blending meets both kinds of background.
  for (std::uint32_t y = 0; y < 200; ++y) {
    screentest::FillCanary(lock.bits + static_cast<std::size_t>(y) * lock.pitch, lock.width, y);
  }
  SpriteChip chip{};
  for (int y = 0; y < 16; ++y) {
    // The cast drops bits shifted past 16, so rows differ in count as well as position: 0x8421 has
    // four bits set, and the next row's 0x10842 becomes 0x0842 with three.
    chip.rows[y].mask = static_cast<std::uint16_t>(0x8421u << (y % 4));
    chip.rows[y].flag = static_cast<std::uint16_t>(y % 2);
    for (int x = 0; x < 16; ++x) {
      chip.rows[y].pixels[x] = static_cast<std::uint16_t>(0x1234 * (x + 1) + 0x0F0F * y);
      chip.alpha[y][x] = static_cast<std::uint8_t>((x + y) % 33);
    }
  }
  SpriteChip mask = chip;
  // Inverting the rows makes chip and mask complementary: a bit set in one is clear in the other.
  for (auto& row : mask.rows) row.mask = static_cast<std::uint16_t>(~row.mask);
  // One 16-bit word for every 16 pixels of a 640 by 480 page, 19200 in all.
  std::vector<std::uint16_t> cover(640 * 480 / 16, 0x0F0F);
  // Overlay rows are 80 pixels apart.
  std::uint16_t overlay[16 * 80];
  std::uint8_t weight[16 * 80];
  for (int i = 0; i < 16 * 80; ++i) {
    overlay[i] = static_cast<std::uint16_t>(0xF800 - i * 7);
    // Weights run through 0 to 32, both ends included.
    weight[i] = static_cast<std::uint8_t>(i % 33);
  }
  int x = 8;
  // Steps of 19 move the position by 3 modulo 16, so the sixteen calls below, from x = 27 to x =
  // 312, meet every horizontal offset within a 16-pixel cell exactly once. The calls must stay in
  // order, as each one advances x.
  const auto at = [&x] { return (x += 19) % 600; };
  // The sixteen calls take every combination of the suffix letters A, F, C and M. Rows 20 apart
  // keep the 16-pixel-high chips from overlapping, so a difference points to one call.
  d.DrawChip(&lock, at(), 10, &chip, cover.data(), 0);
  d.DrawChipA(&lock, at(), 30, &chip, cover.data(), 0, 17);
  d.DrawChipF(&lock, at(), 50, &chip, cover.data(), 0, 0x07E0);
  d.DrawChipAF(&lock, at(), 70, &chip, cover.data(), 0, 9, 0x001F);
  d.DrawChipC(&lock, at(), 90, &chip, cover.data(), 0, overlay, weight);
  d.DrawChipAC(&lock, at(), 110, &chip, cover.data(), 0, 20, overlay, weight);
  d.DrawChipFC(&lock, at(), 130, &chip, cover.data(), 0, 0xFFFF, overlay, weight);
  d.DrawChipAFC(&lock, at(), 150, &chip, cover.data(), 0, 5, 0x7BEF, overlay, weight);
  d.DrawChipM(&lock, at(), 170, &chip, cover.data(), 0, &mask);
  d.DrawChipAM(&lock, at(), 190, &chip, cover.data(), 0, 12, &mask);
  d.DrawChipFM(&lock, at(), 210, &chip, cover.data(), 0, 0xF81F, &mask);
  d.DrawChipAFM(&lock, at(), 230, &chip, cover.data(), 0, 30, 0x3333, &mask);
  d.DrawChipCM(&lock, at(), 250, &chip, cover.data(), 0, overlay, weight, &mask);
  d.DrawChipACM(&lock, at(), 270, &chip, cover.data(), 0, 3, overlay, weight, &mask);
  d.DrawChipFCM(&lock, at(), 290, &chip, cover.data(), 0, 0x0421, overlay, weight, &mask);
  d.DrawChipAFCM(&lock, at(), 310, &chip, cover.data(), 4, 25, 0x5555, overlay, weight, &mask);
  MapChipPixels map{};
  for (int y = 0; y < 16; ++y) {
    for (int i = 0; i < 16; ++i) map.pixels[y][i] = static_cast<std::uint16_t>(0x4321 + 97 * y * i);
  }
  d.DrawMapChip(&lock, 400, 20, &map);
  d.DrawMapChipFlt(&lock, 420, 20, &map, 0x7C00, 3);
  d.DrawMapChipFlt2(&lock, 440, 20, &map, 0x03E0);
  d.DrawMapChipTex(&lock, 460, 20, &map, &map, 2);
  d.DrawMapChipCv(&lock, 480, 20, &map);
  std::vector<std::uint16_t> bitmapPixels(64 * 48);
  screentest::FillCanary(bitmapPixels.data(), bitmapPixels.size(), 77);
  const LockInfo bitmap{nullptr, 64, 48, 64, bitmapPixels.data()};
  std::vector<std::uint8_t> alpha(64 * 48);
  for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<std::uint8_t>(i % 33);
  const RECT bitmapRect{0, 0, 64, 48};
  // The four bitmap calls go to separate places, so none of them hides another's result.
  d.DrawBitmap(&lock, 500, 100, &bitmap, alpha.data(), &bitmapRect);
  d.DarkenBitmap(&lock, 500, 160, &bitmap, &bitmapRect, 2);
  d.AddCompose(&lock, 400, 220, &bitmap, &bitmapRect, 0x00FF00FF);
  d.SubCompose(&lock, 470, 220, &bitmap, &bitmapRect, 0x1234);
  SpriteChip white{};
  for (auto& row : white.rows) std::fill(std::begin(row.pixels), std::end(row.pixels), 0xFFFF);
  // An 8 by 8 cross in the left half of the glyph, so diagonals in both directions get smoothed.
  std::uint8_t glyph[16 * 2] = {0x81, 0x00, 0x42, 0x00, 0x24, 0x00, 0x18, 0x00,
                                0x18, 0x00, 0x24, 0x00, 0x42, 0x00, 0x81, 0x00};
  d.DrawFont(&lock, 300, 400, 16, &white, glyph);
  const RECT clip{0, 0, 640, 480};
  d.DrawLine(&lock, 10, 470, 630, 250, 0xFFE0, 16, &clip);
  d.DrawLine(&lock, 630, 470, 10, 210, 0x07FF, 32, &clip);
  CursorImage image{};
  for (int y = 0; y < 24; ++y) {
    // Shifting by 0 to 7 leaves between 24 and 17 bits set, so the cursor has a stepped edge.
    image.rows[y].mask = 0x00FFFFFFu >> (y % 8);
    for (int i = 0; i < 24; ++i)
      image.rows[y].pixels[i] = static_cast<std::uint16_t>(0xABCD ^ (y * 24 + i));
  }
  CursorImage save{};
  d.DrawCursor(&lock, 200, 200, &image, &save);
  d.DrawCursor(&lock, 320, 240, &image, &save);
  // Erases at the position of the second draw, the one save was last used for. The first cursor
  // stays in the picture.
  d.EraseCursor(&lock, 320, 240, &save, &clip);
  // The pixels are read through lock, so this has to happen before Unlock.
  std::vector<std::uint16_t> pixels = screentest::ReadPixels(lock);
  d.Unlock(&lock);
  d.FreeScreen(back);
  d.ExitScreen(screen);
  // Clears messages left by this screen so that the next sequence or test doesn't receive them.
  screentest::DiscardMessages();
  return pixels;
}

// The two libraries of a pair share a pixel layout, so raw 16-bit values can be compared without
// conversion.
TEST(ScreenContract, FullScreenBuildsDrawByteForByteLikeTheWindowedOnes) {
  const std::pair<const char*, const char*> pairs[] = {{"OculoPA", "OculoXA"},
                                                       {"OculoPB", "OculoXB"}};
  for (const auto& [windowed, fullScreen] : pairs) {
    SCOPED_TRACE(fullScreen);
    const std::vector<std::uint16_t> expected = DrawSequence(windowed);
    // Two failed runs would both return empty vectors and compare equal; this check and the one
    // for an all-zero page keep that from passing.
    ASSERT_EQ(expected.size(), 640u * 480u);
    EXPECT_NE(expected, std::vector<std::uint16_t>(640 * 480, 0));
    const std::vector<std::uint16_t> drawn = DrawSequence(fullScreen);
    ASSERT_EQ(drawn.size(), expected.size());
    std::size_t differ = 0;
    std::size_t first = drawn.size();
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      if (drawn[i] == expected[i]) continue;
      // Only the first difference keeps its index, turned into a position for the message: index
      // 1285 prints as (5, 2).
      if (differ++ == 0) first = i;
    }
    EXPECT_EQ(differ, 0u) << "first at (" << first % 640 << ", " << first / 640 << ")";
  }
}

}  // namespace
