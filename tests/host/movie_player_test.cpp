#include "host/movie_player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host/library.h"

namespace {

// This program does not link the movie library: it comes in with the first player, from beside
// the host library, and a file that is no movie is refused through it.
TEST(MoviePlayer, TheMovieLibraryLoadsWithTheFirstPlayerOnly) {
  const std::string path = host::MovieLibraryPath();
  ASSERT_TRUE(std::filesystem::path(path).is_absolute()) << path;
  EXPECT_EQ(std::filesystem::path(path).filename(), "libqrvhostmovie.so");
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  EXPECT_FALSE(host::IsLibraryLoaded(path));

  std::unique_ptr<host::MoviePlayer> player = host::NewMoviePlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(host::IsLibraryLoaded(path));
  EXPECT_FALSE(player->Open("/nonexistent/movie.avi", host::MoviePixelFormat::kRgb565));
  EXPECT_EQ(player->Width(), 0);
  EXPECT_FALSE(player->HasSound());
  EXPECT_NE(host::NewMoviePlayer(), nullptr);
}

}  // namespace
