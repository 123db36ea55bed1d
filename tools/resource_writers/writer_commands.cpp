/*
 * Turns command-line arguments into one output file per run: each command checks its arguments,
 * reads its input, hands it to a Build function and writes the bytes that come back. A wrong
 * argument list ends in Usage with exit code 2 before a file is opened. The rest runs inside
 * Guarded, where a standard exception becomes one line on `errors` and exit code 1. The output is
 * opened last, so input that cannot be read or built leaves an existing output file as it was.
 */
#include "tools/resource_writers/writer_commands.h"

#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/resource_writers/chip_writer.h"
#include "tools/resource_writers/image_writer.h"
#include "tools/resource_writers/netpbm.h"

namespace qrvtools {

namespace {

// An empty file gives an empty vector, not an error; only a failed open throws.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a failure that shows up only then still sets the stream
  // state. The one check after it covers opening, writing and closing; the destructor would
  // swallow a late failure.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Runs `body`, turning its exceptions into a message and exit code 1.
template <class Body>
int Guarded(const char* program, std::ostream& errors, Body body) {
  try {
    body();
    return 0;
  } catch (const std::exception& error) {
    errors << program << ": " << error.what() << '\n';
    return 1;
  }
}

int Usage(std::ostream& errors, const char* usage) {
  errors << "usage: " << usage << '\n';
  return 2;
}

}  // namespace

int RunChipSheetWriter(std::span<const std::string_view> args, std::ostream& errors) {
  if (args.size() != 2) return Usage(errors, "chipsheet-writer <sheet.pam> <out>");
  return Guarded("chipsheet-writer", errors, [&] {
    const NetpbmImage sheet = ReadNetpbmFile(std::string(args[0]));
    WriteWholeFile(std::string(args[1]), BuildChipSheet(sheet));
  });
}

int RunPatternWriter(std::span<const std::string_view> args, std::ostream& errors) {
  if (args.size() != 2) return Usage(errors, "pattern-writer <patterns.txt> <out>");
  return Guarded("pattern-writer", errors, [&] {
    const std::vector<std::uint8_t> text = ReadWholeFile(std::string(args[0]));
    // The view points into `text`, which has to stay alive until parsing returns.
    const std::vector<PatternCells> patterns =
        ParsePatternText(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    WriteWholeFile(std::string(args[1]), BuildPatterns(patterns));
  });
}

int RunImageWriter(std::span<const std::string_view> args, std::ostream& errors) {
  constexpr const char* kUsage =
      "image-writer [--no-alpha] <picture.pam|picture.ppm> <out>\n"
      "       image-writer --mask <plane.pgm|plane.pam> [--extra <file>] <out>";
  bool mask = false;
  bool keepAlpha = true;
  std::string extra;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--mask") {
      mask = true;
    } else if (args[i] == "--no-alpha") {
      keepAlpha = false;
    } else if (args[i] == "--extra" && i + 1 < args.size()) {
      // `++i` consumes the value, so it is never taken for an option or a file. As the last
      // argument, --extra fails the bound test, falls to the "--" branch and gives the usage text.
      extra = std::string(args[++i]);
    } else if (args[i].starts_with("--")) {
      return Usage(errors, kUsage);
    } else {
      files.emplace_back(args[i]);
    }
  }
  // --extra goes only with --mask and --no-alpha only without it, so `--mask --no-alpha a.pgm out`
  // is refused.
  if (files.size() != 2 || (!mask && !extra.empty()) || (mask && !keepAlpha)) {
    return Usage(errors, kUsage);
  }
  return Guarded("image-writer", errors, [&] {
    const NetpbmImage picture = ReadNetpbmFile(files[0]);
    if (!mask) {
      WriteWholeFile(files[1], BuildImage(ImageFromNetpbm(picture, keepAlpha)));
      return;
    }
    if (picture.depth != 1) throw std::invalid_argument("a mask plane is a greyscale picture");
    const std::vector<std::uint8_t> tail =
        extra.empty() ? std::vector<std::uint8_t>{} : ReadWholeFile(extra);
    WriteWholeFile(files[1], BuildMaskImage(picture.width, picture.height, picture.samples, tail));
  });
}

}  // namespace qrvtools
