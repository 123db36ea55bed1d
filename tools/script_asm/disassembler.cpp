// The script disassembler: decodes commands linearly and writes them in the assembler's syntax;
// what cannot be decoded exactly is written byte by byte, so that the text assembles back to
// the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "host/text.h"
#include "tools/script_asm/script_asm.h"
#include "tools/script_asm/script_ops.h"

namespace qrvtools {
namespace {

// Each 0x7B byte in an expression makes Expression call Command one level deeper, so the input
// sets the recursion depth. Levels 0 to 64 are decoded; a deeper one makes the whole outer command
// undecodable.
constexpr int kMaxNesting = 64;

std::string Hex(std::int64_t v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(v));
  return buffer;
}

// Serves both the definition and the references, so the two spellings agree: offset 0x1A is L1A in
// both.
std::string Label(std::int64_t v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "L%llX", static_cast<unsigned long long>(v));
  return buffer;
}

// One GBK character that converts to UTF-8 and back unchanged, as UTF-8; empty otherwise.
std::string Printable(std::string_view gbk) {
  const std::string utf8 = host::ToUtf8(gbk, host::TextEncoding::kGbk);
  // EF BF BD is U+FFFD in UTF-8, the replacement character, so finding it counts as a failed
  // conversion.
  if (utf8.empty() || utf8.find("\xEF\xBF\xBD") != std::string::npos) return {};
  if (host::FromUtf8(utf8, host::TextEncoding::kGbk) != gbk) return {};
  return utf8;
}

std::string QuoteText(std::string_view bytes) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    // The text form spells byte 0x01 as \n; a real 0x0A takes the last branch and comes out as
    // \x0A.
    if (b == 0x01) {
      out += "\\n";
      ++i;
    } else if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
      ++i;
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++i;
    } else {
      std::string utf8;
      std::size_t n = 0;
      // A lead byte is first tried together with its successor, so D6 D0 is read as one character.
      // If that fails, a byte from 0x80 up is tried alone, and only then escaped as \xNN. The
      // escape moves i by one, so the second byte of a broken pair is examined afresh.
      if (b >= 0x81 && b <= 0xFE && i + 1 < bytes.size()) {
        utf8 = Printable(bytes.substr(i, 2));
        n = 2;
      }
      if (utf8.empty() && b >= 0x80) {
        utf8 = Printable(bytes.substr(i, 1));
        n = 1;
      }
      if (utf8.empty()) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\x%02X", b);
        out += buffer;
        ++i;
      } else {
        out += utf8;
        i += n;
      }
    }
  }
  return out + "\"";
}

// Decodes one command at a time from the bytes below `to_`. Command, Operand and Expression call
// one another and advance a common position; nullopt from one of them travels up and fails the
// outermost command. The bytes and both sets are borrowed, so they must outlive the decoder.
class Decoder {
 public:
  Decoder(std::span<const std::uint8_t> bytes, std::size_t to, const std::set<std::int64_t>& starts,
          std::set<std::int64_t>* targets)
      : bytes_(bytes), to_(to), starts_(starts), targets_(targets) {}

  // The command at `pos` as text, moving pos past it; nothing when it cannot be decoded.
  std::optional<std::string> Command(std::size_t& pos, int depth) {
    if (depth > kMaxNesting || pos >= to_) return std::nullopt;
    const int op = bytes_[pos];
    if (op >= kScriptOps) return std::nullopt;
    const ScriptOpInfo& info = ScriptOps()[static_cast<std::size_t>(op)];
    // FindScriptOp maps the opN form back to the same number, so unnamed opcodes such as 6 survive
    // as op6.
    std::string text = info.name.empty() ? "op" + std::to_string(op) : std::string(info.name);
    // Reads advance this copy; pos is set only at the end, so a failure halfway leaves the
    // caller's position unchanged.
    std::size_t p = pos + 1;
    std::vector<std::string> parts;
    auto add = [&](std::optional<std::string> part) {
      if (!part) return false;
      parts.push_back(*part);
      return true;
    };
    switch (info.layout) {
      case OpLayout::kPlain:
        for (const OperandKind kind : info.operands) {
          if (!add(Operand(p, kind, depth))) return std::nullopt;
        }
        break;
      // After the expression come a 16-bit count, that many pairs of signed value and target, and
      // one target without a value. A count of 2 takes 2 + 2 * 4 + 2 = 12 bytes.
      case OpLayout::kSwitch: {
        if (!add(Expression(p, depth))) return std::nullopt;
        const auto n = Read(p, 2, false);
        if (!n) return std::nullopt;
        for (std::int64_t k = 0; k < *n; ++k) {
          const auto value = Read(p, 2, true);
          const auto target = Target(p);
          if (!value || !target) return std::nullopt;
          parts.push_back(std::to_string(*value) + " => " + *target);
        }
        if (!add(Target(p))) return std::nullopt;
        break;
      }
      case OpLayout::kChoiceWindow:
        for (int k = 0; k < 5; ++k) {
          if (!add(Operand(p, k < 4 ? OperandKind::kU16 : OperandKind::kS16, depth))) {
            return std::nullopt;
          }
        }
        for (;;) {
          if (p >= to_) return std::nullopt;
          // A zero where a text would begin ends the list, so an empty text cannot be an entry.
          if (bytes_[p] == 0) {
            ++p;
            break;
          }
          if (!add(Operand(p, OperandKind::kText, depth))) return std::nullopt;
        }
        break;
      case OpLayout::kOpenShop:
        for (;;) {
          const auto key = Read(p, 2, false);
          if (!key) return std::nullopt;
          // The end mark is consumed but not shown, so 65535 cannot appear among the keys.
          if (*key == 0xFFFF) break;
          parts.push_back(std::to_string(*key));
        }
        break;
      case OpLayout::kSetValue: {
        const auto sel = Read(p, 1, false);
        if (!sel) return std::nullopt;
        parts.push_back(std::to_string(*sel));
        // The selector decides the command's length. A wrong answer here would shift the point
        // where the next command is decoded.
        if (SetValueTakesExpr(*sel) && !add(Expression(p, depth))) return std::nullopt;
        break;
      }
      case OpLayout::kSetActorField: {
        if (!add(Operand(p, OperandKind::kActor, depth))) return std::nullopt;
        const auto field = Read(p, 1, false);
        if (!field) return std::nullopt;
        parts.push_back(std::to_string(*field));
        // Fields 0 to 37 are followed by an expression; from 38 on the command ends with the field
        // byte.
        if (*field <= kLastActorFieldWithExpr && !add(Expression(p, depth))) return std::nullopt;
        break;
      }
      case OpLayout::kBattleOp: {
        if (!add(Operand(p, OperandKind::kActor, depth))) return std::nullopt;
        const auto operation = Read(p, 1, false);
        if (!operation) return std::nullopt;
        parts.push_back(std::to_string(*operation));
        for (int k = 0; k < 8; ++k) {
          if (!add(Operand(p, OperandKind::kS16, depth))) return std::nullopt;
        }
        // The eight words are present for every operation; only operation 4 adds an expression
        // after them.
        if (*operation == kBattleOpWithExpr && !add(Expression(p, depth))) return std::nullopt;
        break;
      }
    }
    for (std::size_t k = 0; k < parts.size(); ++k) text += (k == 0 ? " " : ", ") + parts[k];
    pos = p;
    return text;
  }

 private:
  // Reads n little-endian bytes and moves p past them; when fewer remain below `to_`, p stays
  // where it is.
  std::optional<std::int64_t> Read(std::size_t& p, int n, bool isSigned) {
    if (p + static_cast<std::size_t>(n) > to_) return std::nullopt;
    std::uint64_t v = 0;
    for (int k = 0; k < n; ++k)
      v |= std::uint64_t{bytes_[p + static_cast<std::size_t>(k)]} << (8 * k);
    p += static_cast<std::size_t>(n);
    if (!isSigned) return static_cast<std::int64_t>(v);
    const int bits = 8 * n;
    const std::int64_t sv = static_cast<std::int64_t>(v);
    // Sign extension by hand: FF FF read as two bytes is 65535, which is at least 32768, so 65535
    // - 65536 gives -1.
    return sv >= (std::int64_t{1} << (bits - 1)) ? sv - (std::int64_t{1} << bits) : sv;
  }

  // Notes the value as a target, even if the enclosing command fails later. The label form is used
  // only where a top-level command starts; a target inside a command or outside the range stays a
  // hex number, because no label would be written for it.
  std::optional<std::string> Target(std::size_t& p) {
    const auto v = Read(p, 2, false);
    if (!v) return std::nullopt;
    if (targets_ != nullptr) targets_->insert(*v);
    return starts_.contains(*v) ? Label(*v) : Hex(*v);
  }

  std::optional<std::string> Operand(std::size_t& p, OperandKind kind, int depth) {
    switch (kind) {
      case OperandKind::kU8:
      case OperandKind::kS8: {
        const auto v = Read(p, 1, kind == OperandKind::kS8);
        return v ? std::optional(std::to_string(*v)) : std::nullopt;
      }
      case OperandKind::kU16:
      case OperandKind::kS16: {
        const auto v = Read(p, 2, kind == OperandKind::kS16);
        return v ? std::optional(std::to_string(*v)) : std::nullopt;
      }
      case OperandKind::kI32: {
        const auto v = Read(p, 4, true);
        return v ? std::optional(std::to_string(*v)) : std::nullopt;
      }
      case OperandKind::kActor: {
        const auto v = Read(p, 2, true);
        if (!v) return std::nullopt;
        // One signed word covers four cases: 0 to 255 stay plain numbers, 256 is self, -1 becomes
        // stack(0) and -3 stack(2), 257 becomes battle(0).
        if (*v == 256) return "self";
        if (*v < 0) return "stack(" + std::to_string(-*v - 1) + ")";
        if (*v > 256) return "battle(" + std::to_string(*v - 257) + ")";
        return std::to_string(*v);
      }
      case OperandKind::kTarget:
        return Target(p);
      case OperandKind::kText: {
        std::size_t end = p;
        while (end < to_ && bytes_[end] != 0) ++end;
        // The terminator must lie inside the range. The quoted form does not show it, so a text
        // cut off by `to_` would otherwise pass for a complete one.
        if (end >= to_) return std::nullopt;
        const std::string_view text(reinterpret_cast<const char*>(bytes_.data() + p), end - p);
        p = end + 1;
        return QuoteText(text);
      }
      case OperandKind::kExpr:
        return Expression(p, depth);
    }
    return std::nullopt;
  }

  // Lists the tokens in stored order, without rearranging them into infix form. The bytes 00 05 00
  // 00 00 FF give [5]; an assignment operator or any byte that is not a token ends the expression.
  std::optional<std::string> Expression(std::size_t& p, int depth) {
    static const char* const kOperators[] = {"==", "!=", "<",  ">",   "<=", ">=", "!",  "&&", "&",
                                             "|",  "+",  "-",  "neg", "^",  "*",  "/",  "%",  "=",
                                             "*=", "/=", "%=", "+=",  "-=", "&=", "^=", "|="};
    std::vector<std::string> tokens;
    for (;;) {
      if (p >= to_) return std::nullopt;
      const std::uint8_t b = bytes_[p++];
      if (b == 0x00) {
        const auto v = Read(p, 4, true);
        if (!v) return std::nullopt;
        tokens.push_back(std::to_string(*v));
      } else if (b >= 0x61 && b <= 0x7A) {
        tokens.push_back(kOperators[b - 0x61]);
        // 0x72 - 0x61 is 17, the index of "=". From there to the end the table holds assignments,
        // which close the expression without a separate end byte.
        if (b >= 0x72) break;
      } else if (b == 0x7C) {
        tokens.push_back("~");
      } else if (b == 0x7B) {
        const auto nested = Command(p, depth + 1);
        if (!nested) return std::nullopt;
        tokens.push_back("(" + *nested + ")");
      } else {
        // 0xFF is the end byte that goes unmentioned; another one is spelled out, 0x10 as end(16),
        // so that its value is not lost.
        if (b != 0xFF) tokens.push_back("end(" + std::to_string(b) + ")");
        break;
      }
    }
    std::string out = "[";
    for (std::size_t k = 0; k < tokens.size(); ++k) out += (k == 0 ? "" : " ") + tokens[k];
    return out + "]";
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t to_;
  const std::set<std::int64_t>& starts_;
  std::set<std::int64_t>* targets_;
};

}  // namespace

// Walks the range twice because a jump may point forward: a label name can be chosen only once all
// command starts are known. Whether a command decodes does not depend on the sets, so both walks
// stop at the same positions.
std::string Disassemble(std::span<const std::uint8_t> bytes, std::int64_t origin, std::size_t from,
                        std::size_t to) {
  to = std::min(to, bytes.size());
  // Clamped after `to`, so a `from` beyond the end gives an empty range.
  from = std::min(from, to);
  // The first walk finds where decoded commands start, the second writes them.
  std::set<std::int64_t> starts;
  std::set<std::int64_t> targets;
  const std::set<std::int64_t> none;
  {
    Decoder decoder(bytes, to, none, &targets);
    for (std::size_t pos = from; pos < to;) {
      const std::size_t at = pos;
      if (decoder.Command(pos, 0)) {
        starts.insert(origin + static_cast<std::int64_t>(at));
      } else {
        // After a failure decoding resumes at the very next byte, and the second walk must do the
        // same to meet the same starts.
        pos = at + 1;
      }
    }
  }
  std::string out;
  // The text begins at `from`, so its origin has to include it: origin 256 with from 16 gives
  // .origin 272. Zero is left out, being the default in AssembleOptions.
  if (origin + static_cast<std::int64_t>(from) != 0) {
    out += ".origin " + std::to_string(origin + static_cast<std::int64_t>(from)) + "\n";
  }
  Decoder decoder(bytes, to, starts, nullptr);
  for (std::size_t pos = from; pos < to;) {
    const std::size_t at = pos;
    const auto text = decoder.Command(pos, 0);
    if (text) {
      const std::int64_t offset = origin + static_cast<std::int64_t>(at);
      // Only commands that are targets get a label line. Target uses a label name only for an
      // offset in `starts`, and the first walk put that offset in `targets`, so each name used is
      // also defined.
      if (targets.contains(offset)) out += Label(offset) + ":\n";
      out += "  " + *text + "\n";
    } else {
      out += "  .u8 " + Hex(bytes[at]) + "\n";
      pos = at + 1;
    }
  }
  return out;
}

}  // namespace qrvtools
