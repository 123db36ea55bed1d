/*
 * Turns a scene source, script code mixed with scene directives, into a scene file. BuildSceneFile
 * pulls the directives out, sizes the layout from them, assembles the remaining code at the
 * resulting origin, and only then evaluates the directives' values, which may use the code's
 * symbols. Errors are appended to the caller's string as file:line:column messages. RunSceneWriter
 * wraps this with reading and writing the files.
 */
#include "tools/scene_writer/scene_source.h"

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "tools/scene_writer/scene_file_builder.h"
#include "tools/script_asm/script_asm.h"

namespace qrvtools {
namespace {

// One directive line taken out of the source. Line and column count from 1 and point at the
// directive's name, for error messages.
struct SceneDirective {
  std::string name;
  std::string operands;
  int line = 0;
  int column = 0;
};

// The operands of a directive, split at the commas outside parentheses and texts.
std::vector<std::string> SplitOperands(std::string_view text) {
  std::vector<std::string> parts;
  std::string current;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      current += c;
      // A backslash takes the next character with it, so an escaped quote does not end the text.
      if (c == '\\' && i + 1 < text.size()) {
        current += text[++i];
      } else if (c == '"') {
        quoted = false;
      }
      continue;
    }
    // Outside a text a semicolon starts a comment, and the rest of the line is dropped.
    if (c == ';') break;
    if (c == '"') quoted = true;
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      parts.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  // A comma at the end still yields an empty last operand: "1,2," gives three parts and so fails
  // the count check. Empty input gives no parts.
  if (!current.empty() || !parts.empty()) parts.push_back(current);
  for (std::string& p : parts) {
    const std::size_t a = p.find_first_not_of(" \t");
    const std::size_t b = p.find_last_not_of(" \t");
    p = a == std::string::npos ? std::string() : p.substr(a, b - a + 1);
  }
  return parts;
}

const char* const kSceneDirectives[] = {".scene",   ".entry", ".actor",
                                        ".trigger", ".zone",  ".string"};

}  // namespace

// Works in two passes over the directives, because values may name labels whose addresses depend
// on how many records and string bytes precede the code. On failure it returns false and leaves
// `out` as it was.
bool BuildSceneFile(std::string_view source, std::string_view fileName,
                    std::vector<std::uint8_t>& out, std::string& errors) {
  const std::string file(fileName);
  auto fail = [&](int line, int column, const std::string& message) {
    errors +=
        file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message + "\n";
    return false;
  };
  // The scene directives come out of the code; their lines stay empty so lines keep numbers.
  std::vector<SceneDirective> directives;
  std::string code;
  int lineNo = 0;
  std::size_t start = 0;
  // The test is <= so that an empty source, or the empty rest after a final newline, still counts
  // as a line; the loop ends at the line without a newline.
  while (start <= source.size()) {
    const std::size_t end = source.find('\n', start);
    const std::string_view line =
        source.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    ++lineNo;
    const std::size_t first = line.find_first_not_of(" \t");
    bool scene = false;
    if (first != std::string_view::npos) {
      for (const char* d : kSceneDirectives) {
        const std::string_view name(d);
        // The name must be followed by a blank or the end of the line, so a longer word such as
        // .scenery stays in the code for the assembler.
        if (line.substr(first, name.size()) == name &&
            (first + name.size() == line.size() || line[first + name.size()] == ' ' ||
             line[first + name.size()] == '\t')) {
          directives.push_back({std::string(name), std::string(line.substr(first + name.size())),
                                lineNo, static_cast<int>(first) + 1});
          scene = true;
          break;
        }
      }
    }
    if (!scene) code += line;
    code += '\n';
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  SceneFileBuilder builder;
  // Values each directive takes, equal to the words of its record. .string is missing because it
  // takes a text and is handled apart.
  const std::map<std::string, std::size_t> counts = {
      {".scene", 6}, {".entry", 13}, {".actor", 8}, {".trigger", 7}, {".zone", 4}};
  // The layout first: the code's origin depends on the counts and the strings.
  for (const SceneDirective& d : directives) {
    if (d.name == ".string") {
      // The assembler's own .chars converts the text, so strings follow the same rules as in code.
      // It sees only this one line, so the error is reported at the directive's position.
      const AssembleResult text = Assemble(".chars " + d.operands, file);
      if (!text.ok) return fail(d.line, d.column, "bad .string: " + text.errors.front().message);
      builder.AddString(std::string(text.bytes.begin(), text.bytes.end()));
    } else if (d.name == ".entry") {
      // A blank record is enough here, since each has a fixed size and only the number of records
      // moves the origin.
      builder.AddEntry({});
    } else if (d.name == ".actor") {
      builder.AddActor({});
    } else if (d.name == ".trigger") {
      builder.AddTrigger({});
    } else if (d.name == ".zone") {
      builder.AddZone({});
    }
  }
  AssembleOptions options;
  options.origin = builder.CodeOrigin();
  // The blank lines left for the directives keep the assembler's line numbers equal to those of
  // the source.
  const AssembleResult unit = Assemble(code, file, options);
  if (!unit.ok) {
    errors += unit.ErrorText();
    return false;
  }

  // A second builder takes the real values. It receives the same number of records and the same
  // strings as the first, so its code starts at the origin used for assembly.
  SceneFileBuilder scene;
  bool headerSeen = false;
  for (const SceneDirective& d : directives) {
    if (d.name == ".string") continue;
    const std::vector<std::string> parts = SplitOperands(d.operands);
    if (parts.size() != counts.at(d.name)) {
      return fail(d.line, d.column,
                  d.name + " takes " + std::to_string(counts.at(d.name)) + " values");
    }
    std::vector<std::int64_t> v;
    for (const std::string& p : parts) {
      std::int64_t value = 0;
      std::string message;
      if (!EvaluateConstant(p, unit.symbols, value, message)) {
        return fail(d.line, d.column, d.name + ": " + message);
      }
      // Accepts a 16-bit word written signed or unsigned: -1 and 65535 both pass and both become
      // 0xFFFF.
      if (value < -32768 || value > 65535) {
        return fail(d.line, d.column,
                    d.name + ": value " + std::to_string(value) + " out of range");
      }
      v.push_back(value);
    }
    auto w = [&](std::size_t i) { return static_cast<std::uint16_t>(v[i]); };
    auto sw = [&](std::size_t i) {
      // Keeps the low 16 bits and reads them as signed, so a trigger position of 65535 becomes -1.
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(v[i]));
    };
    if (d.name == ".scene") {
      // The header exists once, so a second one is refused rather than silently replacing the
      // first.
      if (headerSeen) return fail(d.line, d.column, "a second .scene");
      headerSeen = true;
      scene.SetHeader(w(0), w(1), w(2), w(3), w(4), w(5));
    } else if (d.name == ".entry") {
      scene.AddEntry(
          {w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7), w(8), w(9), w(10), w(11), w(12)});
    } else if (d.name == ".actor") {
      scene.AddActor({w(0), w(1), w(2), w(3), w(4), w(5), w(6), w(7)});
    } else if (d.name == ".trigger") {
      scene.AddTrigger({sw(0), sw(1), sw(2), w(3), w(4), w(5), w(6)});
    } else if (d.name == ".zone") {
      scene.AddZone({w(0), w(1), w(2), w(3)});
    }
  }
  for (const SceneDirective& d : directives) {
    if (d.name != ".string") continue;
    // The same text was assembled without error in the first pass, so the result is not checked
    // again.
    const AssembleResult text = Assemble(".chars " + d.operands, file);
    scene.AddString(std::string(text.bytes.begin(), text.bytes.end()));
  }
  scene.SetCodeBytes(unit.bytes);
  try {
    out = scene.Build();
  } catch (const std::length_error& e) {
    // The size belongs to no single line, so the error is placed at the start of the file.
    return fail(1, 1, e.what());
  }
  return true;
}

int RunSceneWriter(std::span<const std::string_view> args, std::string& errors) {
  if (args.size() != 2) {
    errors += "usage: scene-writer in.qs out.bin\n";
    return 1;
  }
  const std::string input(args[0]);
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    errors += "scene-writer: cannot read '" + input + "'\n";
    return 1;
  }
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::uint8_t> bytes;
  // The output is opened only after the build succeeds, so a faulty source leaves an existing
  // output file untouched.
  if (!BuildSceneFile(source, input, bytes, errors)) return 1;
  std::ofstream file(std::string(args[1]), std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open also fails this test, so one message serves both cases.
  if (!file) {
    errors += "scene-writer: cannot write '" + std::string(args[1]) + "'\n";
    return 1;
  }
  return 0;
}

}  // namespace qrvtools
