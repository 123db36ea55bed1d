// The text form of effect-motion files: the reader, the disassembler and the motion-writer
// command.
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

#include "tools/battle_writers/effect_motion_builder.h"

namespace qrvtools {

namespace {

// Blanks separate tokens, while each parenthesis and comma is a token of its own, so "(0,10)" and
// "( 0 , 10 )" both give five. A '#' ends the line even inside a word.
std::vector<std::string> MotionTextTokens(std::string_view line) {
  std::vector<std::string> tokens;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) tokens.push_back(std::move(word));
    word.clear();
  };
  for (char c : line) {
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      flush();
    } else if (c == '(' || c == ')' || c == ',') {
      flush();
      tokens.emplace_back(1, c);
    } else {
      word.push_back(c);
    }
  }
  flush();
  return tokens;
}

// Takes decimal or 0x hex with an optional minus sign and leaves `value` untouched on failure. The
// whole token must be used up, so "12a" fails; 0xFFFF gives 65535 and 0x10000 fails.
bool MotionTextNumber(std::string_view text, std::int32_t& value) {
  bool negative = false;
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  std::int64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (ec != std::errc() || end != text.data() + text.size() || magnitude > 65535) return false;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// Reads the statements of one line; throws std::runtime_error with the message.
class MotionLineReader {
 public:
  MotionLineReader(std::vector<std::string> tokens, EffectMotionBuilder& builder,
                   std::int32_t& motion)
      : tokens_(std::move(tokens)), builder_(builder), motion_(motion) {}

  // The first token picks the form: motion, unit and script take the whole line, while anything
  // else is a run of commands read until no token is left. A blank or comment-only line does
  // nothing.
  void Run() {
    if (tokens_.empty()) return;
    if (tokens_[0] == "motion") {
      ++pos_;
      motion_ = Number();
      builder_.Motion(motion_);
      Done();
      return;
    }
    if (tokens_[0] == "unit") {
      ++pos_;
      if (motion_ < 0) throw std::runtime_error("unit outside a motion");
      const std::int32_t slot = Number();
      std::vector<std::string> labels(tokens_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                      tokens_.end());
      builder_.Group(motion_, slot, std::move(labels));
      return;
    }
    if (tokens_[0] == "script") {
      ++pos_;
      if (pos_ >= tokens_.size()) throw std::runtime_error("script without a label");
      builder_.Script(tokens_[pos_++]);
      Done();
      return;
    }
    while (pos_ < tokens_.size()) Command();
  }

 private:
  void Command() {
    const std::string keyword = tokens_[pos_++];
    if (keyword == "path") {
      std::vector<MotionWordPair> points;
      // The list ends at the first token that opens no point, so "path (0, 0) own time (0, 0)"
      // leaves "time" for the next Command call. Without points an empty path is passed on.
      while (pos_ < tokens_.size() && (tokens_[pos_] == "(" || tokens_[pos_] == "own")) {
        if (tokens_[pos_] == "own") {
          ++pos_;
          points.emplace_back(kMotionOwnPointX, 0);
        } else {
          points.push_back(Pair());
        }
      }
      builder_.Path(points);
    } else if (keyword == "time") {
      std::vector<MotionWordPair> pairs;
      while (pos_ < tokens_.size() && tokens_[pos_] == "(") pairs.push_back(Pair());
      builder_.Time(pairs);
    } else if (keyword == "claw") {
      // Read in a statement of its own, since C++ leaves the order of argument evaluation open and
      // both calls advance `pos_`.
      const std::int32_t from = ClawOperand();
      builder_.Claw(from, ClawOperand());
    } else if (keyword == "wait") {
      builder_.Wait(Number());
    } else if (keyword == "sound") {
      builder_.Sound(Number());
    } else if (keyword == "call") {
      if (pos_ >= tokens_.size()) throw std::runtime_error("call without a label");
      builder_.Call(tokens_[pos_++]);
    } else if (keyword == "loop") {
      builder_.Loop();
    } else if (keyword == "end") {
      builder_.End();
    } else if (keyword == "word") {
      builder_.Word(Number());
    } else {
      throw std::runtime_error("unknown word '" + keyword + "'");
    }
  }

  std::int32_t Number() {
    std::int32_t value = 0;
    if (pos_ >= tokens_.size() || !MotionTextNumber(tokens_[pos_], value)) {
      throw std::runtime_error("a number expected");
    }
    ++pos_;
    return value;
  }

  std::int32_t ClawOperand() {
    if (pos_ < tokens_.size() && tokens_[pos_] == "own") {
      ++pos_;
      return -1;
    }
    return Number();
  }

  void Expect(std::string_view token) {
    if (pos_ >= tokens_.size() || tokens_[pos_] != token) {
      throw std::runtime_error("'" + std::string(token) + "' expected");
    }
    ++pos_;
  }

  MotionWordPair Pair() {
    Expect("(");
    const std::int32_t first = Number();
    Expect(",");
    const std::int32_t second = Number();
    Expect(")");
    return {first, second};
  }

  void Done() const {
    if (pos_ < tokens_.size()) throw std::runtime_error("unexpected '" + tokens_[pos_] + "'");
  }

  std::vector<std::string> tokens_;
  std::size_t pos_ = 0;
  EffectMotionBuilder& builder_;
  // The caller's variable: a reader lives for one line, and the unit lines that follow still need
  // the motion number.
  std::int32_t& motion_;
};

// The file's words, read with bounds.
class MotionFileWords {
 public:
  explicit MotionFileWords(std::span<const std::uint8_t> file) : file_(file) {}
  bool Has(std::size_t offset) const { return offset + 2 <= file_.size(); }
  // Joins the bytes low first and sign-extends, so FF FF reads as -1 and compares with the end
  // marks. The offset is not checked here; callers ask Has first.
  std::int32_t At(std::size_t offset) const {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(file_[offset] | (file_[offset + 1] << 8)));
  }
  std::size_t Size() const { return file_.size(); }

 private:
  std::span<const std::uint8_t> file_;
};

// Reads pairs up to a -1 in first place and leaves `pos` just after it. The end of the file also
// ends the list, dropping a half-read pair. The script scan ignores the text and calls this only
// to advance `pos`.
std::string MotionPairsText(const MotionFileWords& words, std::size_t& pos, bool path) {
  std::string text;
  while (words.Has(pos)) {
    const std::int32_t first = words.At(pos);
    pos += 2;
    if (first == -1) break;
    if (!words.Has(pos)) break;
    const std::int32_t second = words.At(pos);
    pos += 2;
    // Only the exact pair (-2, 0) becomes "own", because that is what the reader stores for it;
    // (-2, 5) stays in numbers so that its second word is not lost.
    if (path && first == kMotionOwnPointX && second == 0) {
      text += " own";
    } else {
      text += " (" + std::to_string(first) + ", " + std::to_string(second) + ")";
    }
  }
  return text;
}

// Works on the 16-bit pattern, so a sign-extended word prints without a minus: -1 gives 0xFFFF.
// Leading zeros are dropped, but the last digit is always written, so 0 gives 0x0.
std::string HexWord(std::int32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  const auto bits = static_cast<std::uint16_t>(value);
  std::string text = "0x";
  bool started = false;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const int digit = (bits >> shift) & 0xF;
    if (digit != 0 || started || shift == 0) {
      text.push_back(kDigits[digit]);
      started = true;
    }
  }
  return text;
}

}  // namespace

// Each line gets a new reader, with only `motion` carried across. A failing line is reported and
// reading goes on, so one call gathers the messages of all lines. Commands ahead of the error on
// its line are already in the builder, so after false its contents are partial.
bool ReadEffectMotionText(std::string_view text, EffectMotionBuilder& builder,
                          std::string& errors) {
  std::int32_t motion = -1;
  std::size_t lineNumber = 0;
  bool ok = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    try {
      MotionLineReader(MotionTextTokens(line), builder, motion).Run();
    } catch (const std::runtime_error& e) {
      errors += "line " + std::to_string(lineNumber) + ": " + e.what() + "\n";
      ok = false;
    }
  }
  return ok;
}

std::vector<std::uint8_t> WriteEffectMotionText(std::string_view text) {
  EffectMotionBuilder builder;
  std::string errors;
  if (!ReadEffectMotionText(text, builder, errors)) throw std::runtime_error(errors);
  return builder.Build();
}

// Finds the header, the groups and the bounds of the scripts before writing any text, because a
// group or call may name a script that lies further on and needs its label by then.
std::string DisassembleEffectMotion(std::span<const std::uint8_t> file) {
  const MotionFileWords words(file);
  // The header ends where the first motion begins.
  std::vector<std::size_t> header;
  std::size_t firstData = file.size();
  // The header's length is not stored, so the smallest offset seen so far bounds it. With entries
  // 4 and 10, the first sets the bound to 4: the second, at byte 2, is still read, but nothing at
  // byte 4 is.
  while (words.Has(2 * header.size()) && 2 * header.size() + 2 <= firstData) {
    // At sign-extends, so an offset above 32767 has to be cast back to unsigned.
    const std::size_t offset = static_cast<std::uint16_t>(words.At(2 * header.size()));
    if (offset < 2 * header.size() + 2) break;
    header.push_back(offset);
    firstData = std::min(firstData, offset);
  }
  std::size_t scriptsStart = 2 * header.size();
  struct GroupLine {
    std::int32_t slot;
    std::vector<std::int32_t> offsets;
  };
  std::vector<std::vector<GroupLine>> motions;
  for (std::size_t offset : header) {
    std::vector<GroupLine>& groups = motions.emplace_back();
    std::size_t pos = offset;
    // Slots are 0 or more, so the -1 that closes the motion, like any negative word, ends the loop
    // with `pos` still on it.
    while (words.Has(pos) && words.At(pos) >= 0) {
      GroupLine& group = groups.emplace_back();
      group.slot = words.At(pos);
      pos += 2;
      while (words.Has(pos) && words.At(pos) != -1) {
        group.offsets.push_back(words.At(pos));
        pos += 2;
      }
      pos += 2;
    }
    // Keeps the furthest end of the motions, since header order need not be file order. For one
    // motion at byte 2 holding 8, one offset, -1, -1, `pos` stops at 8 and the scripts start at
    // 10.
    scriptsStart = std::max(scriptsStart, std::min(pos + 2, file.size()));
  }

  // The scripts lie one after the other, each up to its end word.
  std::map<std::int32_t, std::string> labels;
  std::vector<std::pair<std::size_t, std::size_t>> scripts;
  for (std::size_t pos = scriptsStart; words.Has(pos);) {
    const std::size_t start = pos;
    // Finds only where the script ends. The printing loop below must step over the same operands
    // for each opcode, or its lines would drift from these bounds. Opcode 6 and unknown opcodes
    // take no operand, and a script without an end word runs to the end of the file.
    for (;;) {
      if (!words.Has(pos)) break;
      const std::int32_t opcode = words.At(pos);
      pos += 2;
      if (opcode == 0) break;
      if (opcode == 1 || opcode == 2) {
        MotionPairsText(words, pos, opcode == 1);
      } else if (opcode == 3 || opcode == 5 || opcode == 7) {
        pos += 2;
      } else if (opcode == 4) {
        pos += 4;
      }
    }
    labels[static_cast<std::int32_t>(start)] = "s" + std::to_string(scripts.size());
    scripts.emplace_back(start, std::min(pos, file.size()));
  }
  // An offset that starts no scanned script, such as one into the middle of a script, prints as
  // @N.
  auto name = [&](std::int32_t offset) {
    const auto found = labels.find(offset);
    return found != labels.end() ? found->second : "@" + std::to_string(offset);
  };

  std::string text;
  for (std::size_t m = 0; m < motions.size(); ++m) {
    text += "motion " + std::to_string(m) + "\n";
    for (const GroupLine& group : motions[m]) {
      text += "  unit " + std::to_string(group.slot);
      for (std::int32_t offset : group.offsets) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely of an overlapping copy in
        // " " + name(offset).
        text += ' ';
        text += name(offset);
      }
      text += "\n";
    }
  }
  for (const auto& [start, end] : scripts) {
    text += "script " + labels[static_cast<std::int32_t>(start)] + "\n";
    std::int32_t previous = -1;
    for (std::size_t pos = start; pos < end;) {
      const std::int32_t opcode = words.At(pos);
      pos += 2;
      std::string line;
      // An operand cut off by the end of the file reads as 0, but `pos` still moves on so that the
      // loop ends.
      auto operand = [&] {
        const std::int32_t value = words.Has(pos) ? words.At(pos) : 0;
        pos += 2;
        return value;
      };
      switch (opcode) {
        case 0:
          line = "end";
          break;
        case 1:
          line = "path" + MotionPairsText(words, pos, true);
          break;
        case 2:
          line = "time" + MotionPairsText(words, pos, false);
          break;
        case 3:
          line = "wait " + std::to_string(operand());
          break;
        case 4: {
          const std::int32_t from = operand();
          line = "claw " + std::to_string(from) + " " + std::to_string(operand());
          break;
        }
        case 5:
          line = "call " + name(operand());
          break;
        case 6:
          line = "loop";
          break;
        case 7:
          line = "sound " + HexWord(operand());
          break;
        default:
          line = "word " + std::to_string(opcode);
          break;
      }
      // A time list joins the line of the path or claw before it, by taking back that line's
      // newline. `previous` is -1 at the start of each script, so a leading time list stays off
      // the "script" line.
      if (opcode == 2 && (previous == 1 || previous == 4)) {
        text.pop_back();
        text += " " + line + "\n";
      } else {
        text += "  " + line + "\n";
      }
      previous = opcode;
    }
  }
  return text;
}

int RunMotionWriter(std::span<const std::string_view> args, std::string& out, std::string& errors) {
  bool disassemble = false;
  std::string output;
  std::string input;
  // A -o in last place has no name to take and falls through to the usage message, as does a
  // second input name.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--disassemble") {
      disassemble = true;
    } else if (a == "-o" && i + 1 < args.size()) {
      output = std::string(args[++i]);
    } else if (!a.starts_with("-") && input.empty()) {
      input = std::string(a);
    } else {
      errors +=
          "usage: motion-writer [-o out.bin] in.txt\n"
          "       motion-writer --disassemble in.bin\n";
      return 1;
    }
  }
  std::ifstream in(input, std::ios::binary);
  if (input.empty() || !in) {
    errors += "motion-writer: cannot read '" + input + "'\n";
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (disassemble) {
    out += DisassembleEffectMotion(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return 0;
  }
  std::vector<std::uint8_t> file;
  try {
    file = WriteEffectMotionText(text);
  } catch (const std::runtime_error& e) {
    errors += input + ":\n" + e.what();
    return 1;
  }
  // Tested after the conversion, so that errors in the text are reported even when -o is missing.
  if (output.empty()) {
    errors += "motion-writer: no output file (-o)\n";
    return 1;
  }
  std::ofstream outFile(output, std::ios::binary);
  outFile.write(reinterpret_cast<const char*>(file.data()),
                static_cast<std::streamsize>(file.size()));
  if (!outFile) {
    errors += "motion-writer: cannot write '" + output + "'\n";
    return 1;
  }
  return 0;
}

}  // namespace qrvtools
