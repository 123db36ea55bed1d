// DLL/Lirra.so and DLL/Canzo.so as the game binds them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "drivers/contracts/music_driver.h"
#include "host/library.h"
#include "tests/support/driver_table.h"
#include "tests/support/elf_symbols.h"

namespace {

TEST(MusicPlugins, LirraAndCanzoExportExactlyTheTenMusicEntryPoints) {
  // Sets are compared, so the order of the exports does not matter, but a missing or additional
  // one fails.
  const std::set<std::string> expected(std::begin(kMusicDriverNames), std::end(kMusicDriverNames));
  for (const char* name : {"Lirra", "Canzo"}) {
    const std::string path = std::string(QRV_DLL_DIR) + "/" + name + ".so";
    EXPECT_EQ(qrvtest::DefinedDynamicSymbols(path), expected) << name;
    host::Library library;
    // A library that does not open ends the whole test, so the name after it is not tried.
    ASSERT_TRUE(library.Open(path)) << library.Error();
    MusicDriver table;
    EXPECT_TRUE(qrvtest::BindTable(library, kMusicDriverNames, table)) << name;
    // Null objects are accepted everywhere.
    table.Stop(nullptr);
    table.FadeOut(nullptr, 100, true);
    table.FadeIn(nullptr, 100, nullptr);
    table.UpdateStream(nullptr);
    table.SetVolume(nullptr, 100);
    table.Repeat(nullptr, nullptr, 1);
    EXPECT_FALSE(table.IsPlaying(nullptr));
    table.FreeMusic(nullptr);
    // The pointers in the table lead into the library and must not be called after this. The
    // loader is asked by path whether closing really unloaded it.
    library.Close();
    EXPECT_FALSE(host::IsLibraryLoaded(path)) << name;
  }
}

}  // namespace
