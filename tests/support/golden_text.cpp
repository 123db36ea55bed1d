/*
 * Compares the whole text with its golden file first, and only on a mismatch walks both line by
 * line to find where they part. When updating, it writes the file and compares nothing.
 */
#include "tests/support/golden_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qrvtest {

bool UpdatingGoldens() {
  const char* update = std::getenv("QRV_UPDATE_GOLDEN");
  // A std::string cannot be made from a null pointer, so the null test comes first.
  return update != nullptr && std::string(update) == "1";
}

// ASSERT_TRUE and FAIL return from this function only; the calling test runs on unless it checks
// for a fatal failure.
void CheckGoldenText(const std::string& name, const std::string& text,
                     const std::filesystem::path& golden) {
  if (UpdatingGoldens()) {
    std::filesystem::create_directories(golden.parent_path());
    std::ofstream(golden) << text;
    return;
  }
  std::ifstream in(golden);
  ASSERT_TRUE(in.good()) << golden << " is missing (QRV_UPDATE_GOLDEN=1 writes it)";
  std::stringstream expected;
  expected << in.rdbuf();
  if (text == expected.str()) return;
  // The first line that differs names what changed.
  std::istringstream a(text);
  std::istringstream e(expected.str());
  std::string lineA;
  std::string lineE;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreE = static_cast<bool>(std::getline(e, lineE));
    if (!moreA && !moreE) break;
    if (!moreA || !moreE || lineA != lineE) {
      FAIL() << name << " differs from " << golden << " at line " << line << ": got \""
             << (moreA ? lineA : "<end>") << "\", recorded \"" << (moreE ? lineE : "<end>") << "\"";
    }
  }
}

}  // namespace qrvtest
