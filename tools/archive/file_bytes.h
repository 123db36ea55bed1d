#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace qrvtools {

// A whole file's bytes, read in large blocks (a byte-wise stream iterator costs a test
// process most of its start on the sample entries); nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path);

}  // namespace qrvtools
