#pragma once

#include <string>

namespace qrvtest {

// The bytes as upper-case hex pairs split by spaces ("00 1F A0"), for comparing byte output.
std::string Hex(const std::string& bytes);

}  // namespace qrvtest
