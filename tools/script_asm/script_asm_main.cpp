/*
 * Runs the command-line tool: it parses the arguments, reads the input file whole and then either
 * disassembles or assembles it. Results go to files or into `out`, messages into `errors`, and the
 * return value is 0 or 1, so the caller does the printing.
 */
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/script_asm/script_asm.h"

namespace qrvtools {
namespace {

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, std::string_view bytes) {
  // A failed open leaves the stream in a failed state; the write then does nothing and the result
  // is false.
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// With no symbols to look up, only numbers, signs and parentheses work. The message is dropped
// because a bad number ends in the usage text.
bool Number(std::string_view text, std::int64_t& value) {
  std::string message;
  return EvaluateConstant(text, {}, value, message);
}

}  // namespace

int RunScriptAsm(std::span<const std::string_view> args, std::string& out, std::string& errors) {
  bool disassemble = false;
  std::int64_t origin = 0;
  std::int64_t from = 0;
  std::int64_t to = -1;
  std::string output;
  std::string symbolsPath;
  std::string input;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // Takes the next argument even if it starts with a dash, so --origin -5 works. When none is
    // left the condition fails, and the option falls through to the usage branch.
    auto value = [&](std::string_view& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string_view v;
    if (a == "--disassemble") {
      // The next three branches are empty because their conditions already store the number.
      disassemble = true;
    } else if (a == "--origin" && value(v) && Number(v, origin)) {
    } else if (a == "--from" && value(v) && Number(v, from)) {
    } else if (a == "--to" && value(v) && Number(v, to)) {
    } else if (a == "-o" && value(v)) {
      output = std::string(v);
    } else if (a == "--symbols" && value(v)) {
      symbolsPath = std::string(v);
    } else if (!a.starts_with("-") && input.empty()) {
      input = std::string(a);
    } else {
      errors +=
          "usage: script-asm [--origin N] [-o out.bin] [--symbols out.txt] in.qs\n"
          "       script-asm --disassemble [--origin N] [--from A] [--to B] in.bin\n";
      return 1;
    }
  }
  std::string text;
  if (input.empty() || !ReadFile(input, text)) {
    errors += "script-asm: cannot read '" + input + "'\n";
    return 1;
  }
  if (disassemble) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    // A negative `to`, the initial -1 included, means the end of the file.
    const std::size_t end = to < 0 ? text.size() : static_cast<std::size_t>(to);
    std::string source =
        Disassemble({bytes, text.size()}, origin, static_cast<std::size_t>(from), end);
    if (!output.empty()) return WriteFile(output, source) ? 0 : 1;
    out += source;
    return 0;
  }
  AssembleOptions options;
  options.origin = origin;
  const AssembleResult result = Assemble(text, input, options);
  // Returns before any file is written, so a failed assembly leaves an earlier output in place.
  if (!result.ok) {
    errors += result.ErrorText();
    return 1;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(result.bytes.data()),
                               result.bytes.size());
  // Without -o the result goes beside the input: a/b.qs becomes a/b.bin.
  if (output.empty()) output = std::filesystem::path(input).replace_extension(".bin").string();
  if (!WriteFile(output, bytes)) {
    errors += "script-asm: cannot write '" + output + "'\n";
    return 1;
  }
  if (!symbolsPath.empty()) {
    std::ostringstream symbols;
    // The map iterates in name order, so the listing is sorted by name and not by offset.
    for (const auto& [name, value] : result.symbols) symbols << name << " " << value << "\n";
    if (!WriteFile(symbolsPath, symbols.str())) return 1;
  }
  return 0;
}

}  // namespace qrvtools
