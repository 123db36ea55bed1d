#pragma once

#include <string>

namespace qrvtest {

// The LZSS coder in its plainest form, as the format defines it: the coder under test must give
// the same bytes for every text. Compiled with the build's optimisation, not the tests' -O0:
// the coder tests run it over thousands of texts.
std::string LzssModelCode(const std::string& text);

}  // namespace qrvtest
