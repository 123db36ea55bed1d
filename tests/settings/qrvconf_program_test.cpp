/*
 * Checks the built programs from outside: which shared libraries they name as needed, and what the
 * settings tool does when started without a display. QRV_PROGRAM_DIR has to be a string literal,
 * because it is joined to the text beside it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/elf_symbols.h"
#include "tests/support/temp_folder.h"

namespace {

bool NeedsAny(const std::string& file, const std::vector<std::string>& prefixes) {
  for (const std::string& library : qrvtest::NeededLibraries(file)) {
    for (const std::string& prefix : prefixes) {
      // Matching by prefix leaves the end of a library name open, as in libgtk-3.so.0.
      if (library.starts_with(prefix)) return true;
    }
  }
  return false;
}

TEST(QrvconfProgram, OnlyTheSettingsToolNeedsGtk) {
  const std::string folder = QRV_PROGRAM_DIR;
  const std::vector<std::string> gtk = {"libgtk-3", "libgdk-3"};
  EXPECT_TRUE(NeedsAny(folder + "/qrvconf", {"libgtk-3"}));
  // An empty list would let the checks for absent GTK libraries pass without proving anything.
  EXPECT_FALSE(qrvtest::NeededLibraries(folder + "/qrvwin").empty());
  std::vector<std::string> files = {folder + "/qrvwin", folder + "/libqrvhost.so"};
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/DLL")) {
    if (entry.path().extension() == ".so") files.push_back(entry.path().string());
  }
  // Two files are listed by hand, so three means that the DLL folder gave at least one library.
  ASSERT_GE(files.size(), 3u);
  for (const std::string& file : files) EXPECT_FALSE(NeedsAny(file, gtk)) << file;
}

TEST(QrvconfProgram, WithoutADisplayItSaysSoAndWritesNothing) {
  qrvtest::TempFolder config;
  // GTK keeps allocations past a failed start; the leak check belongs to the in-process tests.
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 XDG_CONFIG_HOME='" +
      config.Path() + "' '" + QRV_PROGRAM_DIR "/qrvconf' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // pclose returns a wait status, from which the exit code must be unpacked.
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The command sends the error stream into the pipe too, so this is all the tool printed, and a
  // GTK warning would fail the test.
  EXPECT_EQ(output, "qrvconf: cannot open a display (DISPLAY or WAYLAND_DISPLAY)\n");
  EXPECT_TRUE(std::filesystem::is_empty(config.Path()));
}

}  // namespace
