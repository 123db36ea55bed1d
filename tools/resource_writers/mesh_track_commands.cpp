/*
 * Runs the two command-line writers through one shared routine. Run reads the whole description,
 * hands it to the build function it was given, and writes the resulting bytes; the two public
 * commands differ only in their name and in that function. Exceptions from parsing or building end
 * in Run as one message and exit code 1.
 */
#include "tools/resource_writers/mesh_track_commands.h"

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/resource_writers/mesh_text.h"
#include "tools/resource_writers/track_text.h"

namespace qrvtools {

namespace {

using Build = std::vector<std::uint8_t> (*)(const std::string& text);

int Run(std::string_view program, std::span<const std::string_view> args, Build build,
        std::ostream& errors) {
  if (args.size() != 2) {
    errors << "usage: " << program << " <description.txt> <out>\n";
    return 2;
  }
  const std::string input(args[0]);
  const std::string output(args[1]);
  try {
    std::ifstream in(input);
    if (!in) throw std::runtime_error("cannot read " + input);
    std::stringstream text;
    text << in.rdbuf();
    // Built before the output is opened, so a faulty description leaves an existing output file
    // untouched.
    const std::vector<std::uint8_t> bytes = build(text.str());
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, since writing to a stream that did not open leaves it failed.
    if (!out) throw std::runtime_error("cannot write " + output);
  } catch (const std::exception& error) {
    errors << program << ": " << input << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int RunMeshWriter(std::span<const std::string_view> args, std::ostream& errors) {
  return Run(
      "qrvmeshwriter", args, [](const std::string& text) { return BuildMesh(ParseMeshText(text)); },
      errors);
}

int RunTrackWriter(std::span<const std::string_view> args, std::ostream& errors) {
  return Run(
      "qrvtrackwriter", args,
      [](const std::string& text) { return BuildTrack(ParseTrackText(text)); }, errors);
}

}  // namespace qrvtools
