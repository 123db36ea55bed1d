/*
 * Runs the tool on two paths, reading the whole description, building its entries and writing the
 * archive, and turns any standard exception into one message and exit code 1.
 */
#include "tools/effect_writers/effect_writer_command.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/effect_writers/effect_archive.h"
#include "tools/effect_writers/effect_text.h"

namespace qrvtools {

int RunEffectWriter(std::span<const std::string_view> args, std::ostream& errors) {
  if (args.size() != 2) {
    errors << "usage: qrveffectwriter <description.txt> <EFFECT.dat>\n";
    return 2;
  }
  const std::filesystem::path input(args[0]);
  const std::filesystem::path output(args[1]);
  try {
    std::ifstream in(input);
    if (!in) throw std::runtime_error("cannot read " + input.string());
    std::stringstream text;
    text << in.rdbuf();
    // Parsing and placing finish before the writer is called, so an error in the description
    // leaves an existing output alone. Relative picture paths start from the description's folder.
    WriteArchiveFile(output, PlaceEffectEntries(ParseEffectText(text.str(), input.parent_path())));
  } catch (const std::exception& error) {
    errors << "qrveffectwriter: " << input.string() << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace qrvtools
