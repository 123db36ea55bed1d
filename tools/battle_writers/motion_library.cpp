/*
 * Reads the motion script source and assembles it as two separate parts. AssembleMotionLibrary
 * finds the dividing line, assembles the text on each side of it and returns the bytes and labels
 * of both. Failures to read, split or assemble surface as std::runtime_error. FixtureMotionLibrary
 * keeps one shared result.
 */
#include "tools/battle_writers/motion_library.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tools/script_asm/script_asm.h"

namespace qrvtools {
namespace {

AssembleResult AssemblePart(std::string_view source, std::string_view fileName) {
  AssembleResult result = Assemble(source, fileName);
  if (!result.ok) throw std::runtime_error(result.ErrorText());
  return result;
}

}  // namespace

std::string MotionLibrarySource() {
  // Binary mode leaves line ends as they are in the file, which is why the search for the dividing
  // line strips a '\r'.
  std::ifstream in(QRV_BATTLE_MOTIONS_SOURCE, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + QRV_BATTLE_MOTIONS_SOURCE);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

MotionLibrary AssembleMotionLibrary(std::string_view source, std::string_view fileName) {
  // The dividing line must stand on a line of its own.
  std::size_t split = std::string_view::npos;
  // A last line without '\n' ends at source.size(), and the next step then leaves the loop. The
  // first exact match wins; a line with trailing spaces does not count.
  for (std::size_t at = 0; at < source.size();) {
    const std::size_t end = std::min(source.find('\n', at), source.size());
    std::string_view line = source.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line == kPostureSectionLine) {
      split = at;
      break;
    }
    at = end + 1;
  }
  if (split == std::string_view::npos) {
    throw std::runtime_error(std::string(fileName) + ": no line \"" +
                             std::string(kPostureSectionLine) + "\"");
  }
  const std::string_view first = source.substr(0, split);
  // Blank lines in place of the first part keep the second part's line numbers.
  std::string second(static_cast<std::size_t>(std::count(first.begin(), first.end(), '\n')), '\n');
  second.append(source.substr(split));
  AssembleResult motions = AssemblePart(first, fileName);
  AssembleResult postures = AssemblePart(second, fileName);
  return {std::move(motions.bytes), std::move(postures.bytes), std::move(motions.symbols),
          std::move(postures.symbols)};
}

const MotionLibrary& FixtureMotionLibrary() {
  // If assembly throws, the static stays uninitialised and the next call tries again.
  static const MotionLibrary library = AssembleMotionLibrary(MotionLibrarySource());
  return library;
}

}  // namespace qrvtools
