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
#include "tests/drivers/screen/screen_test_support.h"
#include "tests/support/canary_image.h"
#include "tests/support/metaball_model.h"
#include "tests/support/metaball_scene.h"
#include "tests/support/pixel_random.h"

namespace {

const char* const kLibraries[] = {"OculoPA", "OculoPB"};

std::string LibraryPath(const std::string& name) {
  return std::string(QRV_DLL_DIR) + "/" + name + ".so";
}

// The names a shared library defines in its dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  std::set<std::string> names;
  if (file.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof(header));
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (header.e_shoff + sections.size() * sizeof(Elf64_Shdr) > file.size()) return names;
  std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& section : sections) {
    if (section.sh_type != SHT_DYNSYM || section.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[section.sh_link];
    for (std::size_t i = 1; i < section.sh_size / sizeof(Elf64_Sym); ++i) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, file.data() + section.sh_offset + i * sizeof(Elf64_Sym), sizeof(symbol));
      const int binding = ELF64_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) {
        continue;
      }
      names.insert(file.data() + strings.sh_offset + symbol.st_name);
    }
  }
  return names;
}

bool EverySlotFilled(const ScreenDriver& driver) {
  void* slots[kScreenDriverSlotCount];
  std::memcpy(slots, &driver, sizeof(slots));
  return std::all_of(std::begin(slots), std::end(slots), [](void* slot) { return slot; });
}

// Every screen library the build makes: the windowed pair, and the full-screen pair once built.
std::vector<std::string> BuiltLibraries() {
  std::vector<std::string> names;
  std::string list = QRV_SCREEN_LIBRARIES;
  for (std::size_t at = 0; at <= list.size();) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    names.push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  return names;
}

// Each library's DrawMetaballs gives the model's image and side effects in its own layout
// (OculoPA and OculoXA are RGB565, OculoPB and OculoXB RGB555).
TEST(ScreenContract, EachLibraryDrawsMetaballsAsTheModel) {
  const std::vector<std::string> names = BuiltLibraries();
  EXPECT_NE(std::find(names.begin(), names.end(), "OculoPA"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "OculoPB"), names.end());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const pixel_model::Layout layout =
        name.back() == 'A' ? pixel_model::Layout::kRgb565 : pixel_model::Layout::kRgb555;
    host::Library library;
    ASSERT_TRUE(library.Open(LibraryPath(name))) << library.Error();
    auto draw = reinterpret_cast<screen_fn::DrawMetaballs>(library.Symbol("DrawMetaballs"));
    ASSERT_NE(draw, nullptr);
    // The first seed whose scene has a few balls over a sizeable area.
    for (std::uint32_t seed = 1;; ++seed) {
      pixel_model::PixelRandom random(seed);
      pixel_model::CanaryImage actual(672, 480, layout, random);
      pixel_model::MetaballScene scene = pixel_model::RandomScene(random, layout, 640, 480);
      const RECT& a = scene.area;
      if (scene.count < 8 || a.right - a.left < 200 || a.bottom - a.top < 100) continue;
      SCOPED_TRACE("seed " + std::to_string(seed));
      pixel_model::CanaryImage expected = actual;
      const pixel_model::MetaballOutcome outcome =
          pixel_model::DrawMetaballs(scene.Params(expected.info()));
      draw(scene.Params(actual.info()));
      EXPECT_TRUE(pixel_model::SamePixels(actual, expected));
      EXPECT_TRUE(scene.Matches(outcome));
      break;
    }
  }
}

TEST(ScreenContract, EveryEntryNameResolvesInBothLibraries) {
  for (const char* name : kLibraries) {
    SCOPED_TRACE(name);
    host::Library library;
    ASSERT_TRUE(library.Open(LibraryPath(name))) << library.Error();
    for (const char* entry : kScreenEntryNames) {
      EXPECT_NE(library.Symbol(entry), nullptr) << entry;
    }
  }
}

TEST(ScreenContract, LibrariesExportExactlyTheEntryNames) {
  const std::set<std::string> expected(std::begin(kScreenEntryNames), std::end(kScreenEntryNames));
  for (const char* name : kLibraries) {
    SCOPED_TRACE(name);
    std::set<std::string> exported = DefinedDynamicSymbols(LibraryPath(name));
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
    EXPECT_EQ(BindScreenDriver(driver, [&](const char* entry) { return library.Symbol(entry); }),
              nullptr);
    EXPECT_TRUE(EverySlotFilled(driver));
    EXPECT_EQ(reinterpret_cast<void*>(driver.CheckPixelFormat), library.Symbol("CheckPixelFormat"));
  }
}

TEST(ScreenContract, BindingStopsAtTheFirstMissingEntry) {
  host::Library library;
  ASSERT_TRUE(library.Open(LibraryPath("OculoPA"))) << library.Error();
  ScreenDriver driver;
  const char* missing = BindScreenDriver(driver, [&](const char* entry) {
    return std::strcmp(entry, "Flip") == 0 ? nullptr : library.Symbol(entry);
  });
  ASSERT_NE(missing, nullptr);
  EXPECT_STREQ(missing, "Flip");
  EXPECT_NE(driver.GetEnable3D, nullptr);
  EXPECT_EQ(driver.Flip, nullptr);
  EXPECT_EQ(driver.CheckPixelFormat, nullptr);
}

TEST(ScreenContract, BothLibrariesLoadedAtOnceAreIndependent) {
  screentest::ScopedEnv format("QRV_DISPLAY_FORMAT", "RGB565");
  host::Library pa;
  host::Library pb;
  ASSERT_TRUE(pa.Open(LibraryPath("OculoPA"))) << pa.Error();
  ASSERT_TRUE(pb.Open(LibraryPath("OculoPB"))) << pb.Error();
  auto paCheck = reinterpret_cast<screen_fn::CheckPixelFormat>(pa.Symbol("CheckPixelFormat"));
  auto pbCheck = reinterpret_cast<screen_fn::CheckPixelFormat>(pb.Symbol("CheckPixelFormat"));
  ASSERT_NE(paCheck, nullptr);
  ASSERT_NE(pbCheck, nullptr);
  EXPECT_NE(reinterpret_cast<void*>(paCheck), reinterpret_cast<void*>(pbCheck));
  EXPECT_TRUE(paCheck());
  EXPECT_FALSE(pbCheck());
}

TEST(ScreenContract, LibraryUnloadsAndLoadsAgainAfterExitScreen) {
  for (const char* name : kLibraries) {
    SCOPED_TRACE(name);
    const std::string path = LibraryPath(name);
    for (int cycle = 0; cycle < 2; ++cycle) {
      SCOPED_TRACE(cycle);
      host::Library library;
      ASSERT_TRUE(library.Open(path)) << library.Error();
      ScreenDriver driver;
      ASSERT_EQ(BindScreenDriver(driver, [&](const char* entry) { return library.Symbol(entry); }),
                nullptr);
      ScreenRecord* screen = driver.InitScreen(100, 200, &screentest::RecordingProc, true, true);
      ASSERT_NE(screen, nullptr);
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
      library.Close();
      EXPECT_FALSE(host::IsLibraryLoaded(path));
    }
  }
}

// Each library draws glyphs with its own layout's shade: a diagonal's smoothing pixel of a
// white pattern is the shade mask itself.
TEST(ScreenContract, EachLibraryDrawsGlyphsInItsLayout) {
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
    std::vector<std::uint16_t> pixels(32 * 32, 0x1111);
    LockInfo target{nullptr, 32, 32, 32, pixels.data()};
    SpriteChip white{};
    for (auto& row : white.rows) std::fill(std::begin(row.pixels), std::end(row.pixels), 0xFFFF);
    std::uint8_t glyph[16 * 2] = {};
    glyph[0] = 0x80;  // (0, 0)
    glyph[2] = 0x40;  // (1, 1)
    drawFont(&target, 4, 4, 16, &white, glyph);
    EXPECT_EQ(pixels[4 * 32 + 4], 0xFFFF);
    EXPECT_EQ(pixels[5 * 32 + 5], 0xFFFF);
    EXPECT_EQ(pixels[4 * 32 + 5], c.shade);
    EXPECT_EQ(pixels[5 * 32 + 4], c.shade);
    EXPECT_EQ(pixels[6 * 32 + 6], 0);
    EXPECT_EQ(pixels[7 * 32 + 7], 0x1111);
  }
}

}  // namespace
