/*
 * Runs the seed writers into temporary folders and checks the files they leave: at least five for
 * the targets whose files are counted, sizes within each target's limits, and a nonzero result for
 * an unknown target or a missing folder. Each run gets its own folder, so the files found there
 * belong to one target only.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

TEST(FuzzSeeds, WritesSeedsForEachTarget) {
  struct Case {
    const char* target;
    // The bound is strict: with 0 a seed needs at least one byte, with 8 at least nine.
    std::uintmax_t largerThan;  // bytes every seed file exceeds
  };
  for (const Case& c :
       {Case{"host_text", 0}, Case{"host_path", 0}, Case{"image_resource", 8},
        Case{"chip_sheet", 8}, Case{"text_writer", 1}, Case{"primitives", 8}, Case{"wave_track", 8},
        Case{"midi_file", 8}, Case{"movie_file", 8}, Case{"save_slots", 64},
        Case{"effect_files", 16}, Case{"scene_effects", 16}, Case{"battle_setup", 14}}) {
    SCOPED_TRACE(c.target);
    // Made anew for each target; a shared folder would mix earlier seeds into the count and the
    // size checks.
    qrvtest::TempFolder temp;
    std::ostringstream errors;
    EXPECT_EQ(qrvtools::RunSeedWriter(c.target, temp.Path(), errors), 0) << errors.str();
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
      ++files;
      EXPECT_GT(entry.file_size(), c.largerThan) << entry.path();
    }
    // Without a minimum, a writer that wrote nothing would pass, as the loop would have no file to
    // check.
    EXPECT_GE(files, 5);
  }
}

// A seed longer than its target's -max_len (fuzz/CMakeLists.txt) would be cut on loading.
TEST(FuzzSeeds, SeedsFitTheirTargetsMaxLen) {
  const struct {
    const char* target;
    std::uintmax_t maxLen;
  } cases[] = {{"layered_map", 4096}, {"sorted_map", 4096},    {"script_engine", 256},
               {"text_writer", 512},  {"wave_track", 8192},    {"save_slots", 40000},
               {"camp_menu", 20000},  {"effect_files", 32768}, {"scene_effects", 4096},
               {"battle_setup", 8192}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    qrvtest::TempFolder temp;
    std::ostringstream errors;
    // Stops here on failure, since an empty folder would meet the size limit without testing
    // anything.
    ASSERT_EQ(qrvtools::RunSeedWriter(c.target, temp.Path(), errors), 0) << errors.str();
    for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
      // A seed of exactly maxLen bytes still fits.
      EXPECT_LE(entry.file_size(), c.maxLen) << entry.path();
    }
  }
}

// The duel's seeds: each holds its 11-byte header and at least one instruction, and fits the
// target's -max_len.
TEST(FuzzSeeds, DuelScriptSeedsHoldAHeaderAndFitTheMaxLen) {
  qrvtest::TempFolder temp;
  std::ostringstream errors;
  ASSERT_EQ(qrvtools::RunSeedWriter("duel_script", temp.Path(), errors), 0) << errors.str();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
    ++files;
    // The smallest seed allowed is 19 bytes: the header and eight bytes of instruction.
    EXPECT_GE(entry.file_size(), 11u + 8u) << entry.path();
    EXPECT_LE(entry.file_size(), 16384u) << entry.path();
  }
  EXPECT_GE(files, 5);
}

// The effect-motion seeds: three header bytes and a file each, within the target's -max_len.
TEST(FuzzSeeds, EffectMotionSeedsHoldAHeaderAndFitTheirMaxLen) {
  qrvtest::TempFolder temp;
  std::ostringstream errors;
  ASSERT_EQ(qrvtools::RunSeedWriter("effect_motion", temp.Path(), errors), 0) << errors.str();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.Path())) {
    ++files;
    // Three bytes are enough here, so a seed whose file part is empty passes.
    EXPECT_GE(entry.file_size(), 3u) << entry.path();
    EXPECT_LE(entry.file_size(), 2048u) << entry.path();
  }
  EXPECT_GE(files, 5);
}

TEST(FuzzSeeds, UnknownTargetFails) {
  qrvtest::TempFolder temp;
  std::ostringstream errors;
  EXPECT_NE(qrvtools::RunSeedWriter("no_such_target", temp.Path(), errors), 0);
  // The message must repeat the name asked for, and the folder must stay empty.
  EXPECT_NE(errors.str().find("no_such_target"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
}

TEST(FuzzSeeds, MissingFolderFails) {
  qrvtest::TempFolder temp;
  std::ostringstream errors;
  // The parent exists but the subfolder doesn't, so the writer has to report the failure instead
  // of returning 0.
  EXPECT_NE(qrvtools::RunSeedWriter("host_path", temp.Path() + "/missing", errors), 0);
}

}  // namespace
