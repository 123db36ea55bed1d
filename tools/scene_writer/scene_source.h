#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrvtools {

// A scene file from scene source: assembler source with the directives .scene, .entry, .actor,
// .trigger, .zone and .string in any order. False with "file:line:column: message" lines.
bool BuildSceneFile(std::string_view source, std::string_view fileName,
                    std::vector<std::uint8_t>& out, std::string& errors);

// scene-writer in.qs out.bin; returns the exit code.
int RunSceneWriter(std::span<const std::string_view> args, std::string& errors);

}  // namespace qrvtools
