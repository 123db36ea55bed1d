#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The battle's motion scripts of the sample and the tests: sample/battle/motions.qs (its head
// comment lists every routine and what it shows). The source holds two companion files, each
// assembled on its own at offset 0: the part before the line ";;;; companion 0x1025" is companion
// 0x1026 (thread 0, nine arguments), the part after it companion 0x1025 (thread 1, one argument).
namespace qrvtools {

struct MotionLibrary {
  std::vector<std::uint8_t> motions;   // companion 0x1026
  std::vector<std::uint8_t> postures;  // companion 0x1025
  // Labels of each part (offsets from the part's first byte).
  std::map<std::string, std::int64_t> motionLabels;
  std::map<std::string, std::int64_t> postureLabels;
};

inline constexpr std::string_view kPostureSectionLine = ";;;; companion 0x1025";

// The text of motions.qs, read from the source tree. Throws std::runtime_error when it cannot
// be read.
std::string MotionLibrarySource();

// Assembles both parts; throws std::runtime_error with the assembler's messages (lines count
// in the whole source) or when the dividing line is missing.
MotionLibrary AssembleMotionLibrary(std::string_view source,
                                    std::string_view fileName = "motions.qs");
// Of motions.qs, assembled once per process.
const MotionLibrary& FixtureMotionLibrary();

}  // namespace qrvtools
