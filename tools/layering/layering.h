#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Checks that #include "…" lines keep the game's rooms one-way (game/rooms.txt).
namespace qrvtools {

struct Room {
  bool service = false;
  std::string folder;   // e.g. "game/core/base"
  std::string purpose;  // one line
};

// Parses the room table: "<service|logic> <folder> <purpose>" per line, '#' comments.
// Throws std::runtime_error on a malformed line.
std::vector<Room> ParseRoomTable(std::string_view text);

struct LayeringViolation {
  std::string file;  // relative to the tree's root
  int line = 0;
  std::string included;
  std::string reason;
};

// Reads every .h, .cpp and .def file under root/host, root/drivers and root/game.
std::vector<LayeringViolation> CheckLayering(const std::filesystem::path& root,
                                             const std::vector<Room>& rooms);

std::string Describe(const LayeringViolation& violation);

}  // namespace qrvtools
