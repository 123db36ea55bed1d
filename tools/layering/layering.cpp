/*
 * Checks quoted includes against a table of rooms. ParseRoomTable turns the table text into a list
 * whose order matters: a service room may include itself and the service rooms listed before it.
 * CheckLayering walks the source folders, takes the include path from each matching line and asks
 * Judge, which finds the two rooms with RoomOf and returns a reason or an empty string. Reasons
 * become violations, which Describe formats for printing.
 */
#include "tools/layering/layering.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace qrvtools {
namespace {

// The slash test keeps game/core from claiming game/core2/a.h; the size test comes first so that
// the index exists.
bool StartsWithFolder(std::string_view path, std::string_view folder) {
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
         path[folder.size()] == '/';
}

// The index of the room holding `path`, or -1. Longest folder wins, so a room inside another
// folder of the table is found before it.
int RoomOf(std::string_view path, const std::vector<Room>& rooms) {
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    // With a strict comparison the first of two equal folders wins.
    if (StartsWithFolder(path, rooms[i].folder) && rooms[i].folder.size() > bestLength) {
      best = static_cast<int>(i);
      bestLength = rooms[i].folder.size();
    }
  }
  return best;
}

// Empty when `included` may be included from `file`, else the reason.
std::string Judge(std::string_view file, std::string_view included,
                  const std::vector<Room>& rooms) {
  const bool includesGame = included.starts_with("game/");
  if (file.starts_with("host/")) {
    if (includesGame || included.starts_with("drivers/")) {
      return "host/ includes nothing from game/ or drivers/";
    }
    return {};
  }
  if (file.starts_with("drivers/")) {
    return includesGame ? "drivers/ include nothing from game/" : std::string();
  }
  if (!includesGame) return {};
  const int from = RoomOf(file, rooms);
  const int to = RoomOf(included, rooms);
  if (from < 0) return "the file is in no room of the table";
  if (to < 0) return "the included file is in no room of the table";
  // A logic room may include any room in the table, logic or service.
  if (!rooms[from].service) return {};
  if (!rooms[to].service) {
    return "service room " + rooms[from].folder + " includes logic room " + rooms[to].folder;
  }
  // Positions in the table are the layers: service room 3 may include service rooms 0 to 3, but
  // not 4.
  if (to > from) {
    return "service room " + rooms[from].folder + " includes " + rooms[to].folder +
           ", which stands above it";
  }
  return {};
}

}  // namespace

std::vector<Room> ParseRoomTable(std::string_view text) {
  std::vector<Room> rooms;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the number in the error matches the
    // text.
    ++number;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string kind;
    Room room;
    if (!(words >> kind)) continue;
    if ((kind != "service" && kind != "logic") || !(words >> room.folder)) {
      throw std::runtime_error("room table line " + std::to_string(number) +
                               ": expected '<service|logic> <folder> <purpose>'");
    }
    room.service = kind == "service";
    std::getline(words >> std::ws, room.purpose);
    // Drops trailing blanks and the \r of CRLF text. For an empty purpose find_last_not_of gives
    // npos, and npos + 1 wraps to 0, so there is nothing to erase.
    room.purpose.erase(room.purpose.find_last_not_of(" \t\r") + 1);
    rooms.push_back(std::move(room));
  }
  return rooms;
}

std::vector<LayeringViolation> CheckLayering(const std::filesystem::path& root,
                                             const std::vector<Room>& rooms) {
  // The backslash before the closing quote stops the raw string from ending at the bracket in
  // front of it. Angle-bracket includes do not match.
  static const std::regex kInclude(R"(^\s*#\s*include\s+"([^"]+)\")");
  std::vector<LayeringViolation> violations;
  std::vector<std::filesystem::path> files;
  for (const char* top : {"host", "drivers", "game", "settings"}) {
    const std::filesystem::path folder = root / top;
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() &&
          (extension == ".h" || extension == ".cpp" || extension == ".def")) {
        files.push_back(entry.path());
      }
    }
  }
  // Directory iteration has no fixed order; sorting keeps the report in the same order on each
  // run.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    // generic_string gives forward slashes, which the folder prefixes in Judge and RoomOf rely on.
    const std::string file = std::filesystem::relative(path, root).generic_string();
    std::ifstream in(path);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::smatch match;
      if (!std::regex_search(text, match, kInclude)) continue;
      std::string reason = Judge(file, match[1].str(), rooms);
      if (!reason.empty()) {
        violations.push_back({file, number, match[1].str(), std::move(reason)});
      }
    }
  }
  return violations;
}

std::string Describe(const LayeringViolation& violation) {
  return violation.file + ":" + std::to_string(violation.line) + ": includes \"" +
         violation.included + "\": " + violation.reason;
}

}  // namespace qrvtools
