// The script assembler: two passes over the source, the first placing labels, the second
// writing bytes and reporting every problem with its line and column.
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/text.h"
#include "tools/script_asm/script_asm.h"
#include "tools/script_asm/script_ops.h"

namespace qrvtools {
namespace {

// One word, number, text or punctuation mark from a line. The spelling is in text, except that a
// string leaves it empty and fills bytes with its GBK form, escapes already resolved. Columns
// start at 1 and count source bytes, so a tab counts as one and a three-byte UTF-8 character as
// three.
struct Token {
  enum Type { kIdent, kNumber, kString, kPunct };
  Type type = kPunct;
  std::string text;
  std::int64_t value = 0;
  std::vector<std::uint8_t> bytes;  // a string's bytes, without the 0
  int column = 0;
  // Expression compares this with the next token's column to tell "-3" from "- 3".
  int endColumn = 0;  // one past the last character
};

// Words with a fixed meaning inside operands. ValidName refuses them as labels and Primary does
// not look them up as symbols, so adding one here breaks scripts that already use it as a label.
const std::set<std::string, std::less<>> kKeywords = {"self", "stack", "battle", "end", "neg"};
const std::set<std::string, std::less<>> kDirectives = {
    ".u8",    ".byte", ".s8",    ".u16", ".s16",    ".i32",   ".text",
    ".chars", ".fill", ".align", ".equ", ".origin", ".chips", ".patterns"};
// Tried before the single characters, so that "<=" becomes one token and not "<" and "=". "=>" has
// no row in kExprOperators: Switch reads it between a case value and its target.
const char* const kTwoCharPuncts[] = {
    "==", "!=", "<=", ">=", "&&", "*=", "/=", "%=", "+=", "-=", "&=", "^=", "|=", "=>"};
// A character that starts no word, number or text must be listed here, or Lex gives up on the
// line. A new one-character operator needs an entry here as well as a row in kExprOperators.
const std::string_view kOneCharPuncts = ",:()[]+-*/%<>!&|^~=";

struct ExprOperator {
  std::string_view token;
  std::uint8_t byte;
  // An assignment also closes its expression, so no separate end byte is written after it.
  bool assignment;
};
// Looked up by the whole token, so the order of rows does not matter. With 0x6D for neg and 0x7B
// for a nested command, which Expression writes itself, these bytes fill 0x61..0x7C. Expression
// keeps end bytes out of that span, so a new operator byte outside it means changing that check
// too.
constexpr ExprOperator kExprOperators[] = {
    {"==", 0x61, false}, {"!=", 0x62, false}, {"<", 0x63, false}, {">", 0x64, false},
    {"<=", 0x65, false}, {">=", 0x66, false}, {"!", 0x67, false}, {"&&", 0x68, false},
    {"&", 0x69, false},  {"|", 0x6A, false},  {"+", 0x6B, false}, {"-", 0x6C, false},
    {"^", 0x6E, false},  {"*", 0x6F, false},  {"/", 0x70, false}, {"%", 0x71, false},
    {"~", 0x7C, false},  {"=", 0x72, true},   {"*=", 0x73, true}, {"/=", 0x74, true},
    {"%=", 0x75, true},  {"+=", 0x76, true},  {"-=", 0x77, true}, {"&=", 0x78, true},
    {"^=", 0x79, true},  {"|=", 0x7A, true}};

// The cast matters: the cctype functions are undefined for negative char values, which UTF-8 bytes
// can be where char is signed.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// A dot is allowed inside a word, so "door.open" is one name and not three tokens.
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// UTF-8 text to GBK, one character at a time so that a character without a GBK form is told.
bool ToGbk(std::string_view utf8, std::vector<std::uint8_t>& out, std::string& error) {
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    // The lead byte gives the length of the sequence: 0xE4 starts three bytes, for example. A
    // continuation byte, 0x80..0xBF, cannot start a character and gives 0, which is refused below
    // along with a sequence cut off by the end of the text.
    std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > utf8.size()) {
      error = "text is not UTF-8";
      return false;
    }
    const std::string_view ch = utf8.substr(i, n);
    if (n == 1) {
      out.push_back(lead);
    } else {
      const std::string gbk = host::FromUtf8(ch, host::TextEncoding::kGbk);
      // This branch handles only non-ASCII characters, so a lone "?" cannot be a real question
      // mark and counts as a failed conversion. Converting back and comparing also refuses a
      // character that was replaced by a similar one.
      if (gbk.empty() || gbk == "?" || host::ToUtf8(gbk, host::TextEncoding::kGbk) != ch) {
        error = "character '" + std::string(ch) + "' has no GBK form";
        return false;
      }
      out.insert(out.end(), gbk.begin(), gbk.end());
    }
    i += n;
  }
  return true;
}

// Line drives the work for one source line: Lex makes tokens, a Stream walks them, and Directive
// or Command writes bytes through Emit. The parsing methods return false once a line cannot go on,
// having reported through Error, and assembly continues with the next line. Both passes run this
// same code, so a form whose length depends on a symbol's value needs care: a forward reference
// reads as 0 in the first pass.
class Assembler {
 public:
  Assembler(std::string_view source, std::string_view file, std::int64_t origin)
      : file_(file), defaultOrigin_(origin) {
    std::size_t start = 0;
    // The bound is <= so that empty source, or source ending in a newline, still gives a last
    // empty line. Line numbers are then simply the index in lines_ plus one.
    while (start <= source.size()) {
      const std::size_t end = source.find('\n', start);
      std::string_view line = source.substr(
          start, end == std::string_view::npos ? std::string_view::npos : end - start);
      // Dropping the carriage return lets files with Windows line ends through, since Lex knows no
      // such character.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.emplace_back(line);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }

  // The bytes and the origin start afresh in each pass, while symbols_, duplicates_ and knownLate_
  // carry what the first pass learned into the second. Clearing symbols_ here would make forward
  // references fail.
  AssembleResult Run() {
    for (pass_ = 1; pass_ <= 2; ++pass_) {
      bytes_.clear();
      byteLines_.clear();
      origin_ = defaultOrigin_;
      for (lineNo_ = 1; lineNo_ <= static_cast<int>(lines_.size()); ++lineNo_) {
        Line(lines_[static_cast<std::size_t>(lineNo_ - 1)]);
      }
    }
    AssembleResult result;
    result.errors = errors_;
    result.symbols = symbols_;
    result.origin = origin_;
    result.ok = errors_.empty();
    // Bytes are handed out only when there are no errors, because a line that failed may have
    // written part of its output. The symbols and the origin are returned either way.
    if (result.ok) {
      result.bytes = bytes_;
      result.byteLines = byteLines_;
    }
    return result;
  }

 private:
  // ---- Errors ----
  void Error(int column, const std::string& message) {
    // The first pass meets the same problems, as well as false ones caused by labels not yet
    // placed, so reporting there would give duplicates and wrong messages.
    if (pass_ != 2) return;
    errors_.push_back(AssembleError{std::string(file_), lineNo_, column, message});
  }

  // ---- Lexing ----
  bool Lex(std::string_view line, std::vector<Token>& out) {
    std::size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      const int column = static_cast<int>(i) + 1;
      if (c == ' ' || c == '\t') {
        ++i;
        continue;
      }
      // A semicolon inside quotes never gets here, because LexString consumes the whole text
      // first.
      if (c == ';') break;
      Token t;
      t.column = column;
      // A dot starts a word only when a letter or underscore follows, as in ".u8". A dot before
      // anything else falls through to the punctuation branch and is refused.
      if (IsIdentStart(c) || (c == '.' && i + 1 < line.size() && IsIdentStart(line[i + 1]))) {
        std::size_t j = i + 1;
        while (j < line.size() && IsIdentChar(line[j])) ++j;
        t.type = Token::kIdent;
        t.text = std::string(line.substr(i, j - i));
        i = j;
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        // Takes letters along with the digits, so that "12ab" is one bad number and not the number
        // 12 followed by a name.
        std::size_t j = i;
        while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])))) ++j;
        t.type = Token::kNumber;
        t.text = std::string(line.substr(i, j - i));
        if (!ParseNumber(t.text, t.value)) {
          Error(column, "bad number '" + t.text + "'");
          return false;
        }
        i = j;
      } else if (c == '"') {
        t.type = Token::kString;
        if (!LexString(line, i, t)) return false;
      } else {
        bool found = false;
        for (const char* p : kTwoCharPuncts) {
          if (line.substr(i, 2) == p) {
            t.text = p;
            i += 2;
            found = true;
            break;
          }
        }
        if (!found) {
          if (kOneCharPuncts.find(c) == std::string_view::npos) {
            Error(column, std::string("unexpected character '") + c + "'");
            return false;
          }
          t.text = std::string(1, c);
          ++i;
        }
      }
      t.endColumn = static_cast<int>(i) + 1;
      out.push_back(std::move(t));
    }
    return true;
  }

  // Reads decimal, 0x hexadecimal and 0b binary without a sign; a minus is handled by Primary and
  // Expression. A bare "0x" is too short for the prefix test, is read as decimal and fails on the
  // "x".
  static bool ParseNumber(const std::string& text, std::int64_t& value) {
    int base = 10;
    std::size_t at = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      base = 16;
      at = 2;
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
      base = 2;
      at = 2;
    }
    if (at >= text.size()) return false;
    std::uint64_t v = 0;
    for (; at < text.size(); ++at) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
      // Any character that is not a digit in some base becomes 99, so the one test against the
      // base refuses it together with digits too large for the base, such as 2 in "0b12".
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
      if (d >= base) return false;
      v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
      // Checking after each digit keeps v at or below 2^40 before the next multiplication, so even
      // a very long number cannot overflow 64 bits.
      if (v > (1ull << 40)) return false;
    }
    value = static_cast<std::int64_t>(v);
    return true;
  }

  // Starts with i on the opening quote and moves it along the line. Plain characters gather in run
  // and are converted to GBK together, while escapes go straight into the token's bytes.
  bool LexString(std::string_view line, std::size_t& i, Token& t) {
    const int column = static_cast<int>(i) + 1;
    ++i;
    std::string run;
    // Must run before an escape adds its byte, or the plain text ahead of it would land after it.
    // A conversion error is reported at the opening quote, not at the character.
    auto flush = [&]() {
      std::string error;
      if (!ToGbk(run, t.bytes, error)) {
        Error(column, error);
        return false;
      }
      run.clear();
      return true;
    };
    while (i < line.size() && line[i] != '"') {
      if (line[i] != '\\') {
        run.push_back(line[i++]);
        continue;
      }
      if (!flush()) return false;
      if (i + 1 >= line.size()) break;
      const char e = line[i + 1];
      if (e == 'n') {
        // A line break in a text is stored as the byte 0x01, not as the ASCII newline.
        t.bytes.push_back(0x01);
        i += 2;
      } else if (e == '\\' || e == '"') {
        t.bytes.push_back(static_cast<std::uint8_t>(e));
        i += 2;
      } else if (e == 'x' && i + 3 < line.size() &&
                 std::isxdigit(static_cast<unsigned char>(line[i + 2])) &&
                 std::isxdigit(static_cast<unsigned char>(line[i + 3]))) {
        const auto v =
            static_cast<std::uint8_t>(std::stoi(std::string(line.substr(i + 2, 2)), nullptr, 16));
        // Text and .text close a string with a 0 byte, so a 0 inside would cut it short for the
        // reader.
        if (v == 0) {
          Error(static_cast<int>(i) + 1, "\\x00 would end the text");
          return false;
        }
        t.bytes.push_back(v);
        i += 4;
      } else {
        Error(static_cast<int>(i) + 1, "unknown escape in text");
        return false;
      }
    }
    if (i >= line.size()) {
      Error(column, "text without its closing quote");
      return false;
    }
    ++i;
    return flush();
  }

  // ---- Token stream ----
  struct Stream {
    // Only a reference, so the token vector must outlive the Stream; Line keeps both as locals.
    const std::vector<Token>& t;
    std::size_t i = 0;
    int lineEnd = 1;
    bool AtEnd() const { return i >= t.size(); }
    const Token* Peek(std::size_t k = 0) const { return i + k < t.size() ? &t[i + k] : nullptr; }
    bool IsPunct(const char* p, std::size_t k = 0) const {
      const Token* tok = Peek(k);
      return tok != nullptr && tok->type == Token::kPunct && tok->text == p;
    }
    // When the tokens have run out, errors point one past the last character of the line, where
    // the absent operand would stand.
    int Column() const { return AtEnd() ? lineEnd : t[i].column; }
  };

  bool Expect(Stream& s, const char* punct) {
    if (s.IsPunct(punct)) {
      ++s.i;
      return true;
    }
    Error(s.Column(), std::string("expected '") + punct + "'");
    return false;
  }

  // ---- Constant expressions ----
  std::optional<std::int64_t> Symbol(const Token& t) {
    const auto it = symbols_.find(t.text);
    if (it != symbols_.end()) return it->second;
    if (pass_ == 1) {
      unresolved_ = true;
      return 0;
    }
    Error(t.column, "undefined label '" + t.text + "'");
    return std::nullopt;
  }

  // A number, a symbol, a parenthesised expression or a negated primary. The minus binds to the
  // next primary alone, so -2+3 is 1 and not -5.
  std::optional<std::int64_t> Primary(Stream& s) {
    const Token* t = s.Peek();
    if (t == nullptr) {
      Error(s.Column(), "expected a value");
      return std::nullopt;
    }
    if (t->type == Token::kNumber) {
      ++s.i;
      return t->value;
    }
    if (t->type == Token::kIdent && !kKeywords.contains(t->text) && t->text[0] != '.') {
      ++s.i;
      return Symbol(*t);
    }
    if (s.IsPunct("(")) {
      ++s.i;
      const auto v = Const(s);
      if (!v || !Expect(s, ")")) return std::nullopt;
      return v;
    }
    if (s.IsPunct("-")) {
      ++s.i;
      const auto v = Primary(s);
      if (!v) return std::nullopt;
      return -*v;
    }
    Error(t->column, "expected a value, found '" + t->text + "'");
    return std::nullopt;
  }

  // Addition and subtraction from left to right: 10-3-2 gives 5. There are no other operators; the
  // ones in brackets are for the running script and are handled by Expression.
  std::optional<std::int64_t> Const(Stream& s) {
    auto v = Primary(s);
    if (!v) return std::nullopt;
    while (s.IsPunct("+") || s.IsPunct("-")) {
      const bool add = s.IsPunct("+");
      ++s.i;
      const auto rhs = Primary(s);
      if (!rhs) return std::nullopt;
      *v = add ? *v + *rhs : *v - *rhs;
      // Holding the running sum within 2^40 on either side leaves ample room in 64 bits for the
      // next term, so a long chain of terms cannot overflow.
      if (*v > (1ll << 40) || *v < -(1ll << 40)) {
        Error(s.Column(), "value out of range");
        return std::nullopt;
      }
    }
    return v;
  }

  std::optional<std::int64_t> Ranged(Stream& s, std::int64_t low, std::int64_t high,
                                     const char* what) {
    // Taken before Const moves the stream, so that the message points at the start of the value
    // and not behind it.
    const int column = s.Column();
    const auto v = Const(s);
    if (!v) return std::nullopt;
    if (*v < low || *v > high) {
      Error(column, std::string(what) + " " + std::to_string(*v) + " out of range " +
                        std::to_string(low) + ".." + std::to_string(high));
      return std::nullopt;
    }
    return v;
  }

  // ---- Output ----
  void Emit(std::uint64_t v, int n) {
    for (int k = 0; k < n; ++k) {
      bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
      byteLines_.push_back(lineNo_);
    }
  }

  // ---- Operands ----
  bool Integer(Stream& s, OperandKind kind) {
    switch (kind) {
      case OperandKind::kU8:
      case OperandKind::kS8: {
        // The signed and unsigned kinds accept the same range and differ only in the message. Both
        // -1 and 255 are written as FF.
        const auto v = Ranged(s, -128, 255, kind == OperandKind::kU8 ? "u8" : "s8");
        // The place is filled with 0 even when the value is bad, so the operand keeps its width.
        Emit(static_cast<std::uint64_t>(v.value_or(0)), 1);
        return v.has_value();
      }
      case OperandKind::kU16:
      case OperandKind::kS16: {
        const auto v = Ranged(s, -32768, 65535, kind == OperandKind::kU16 ? "u16" : "s16");
        Emit(static_cast<std::uint64_t>(v.value_or(0)), 2);
        return v.has_value();
      }
      default: {
        const auto v = Ranged(s, -(1ll << 31), (1ll << 32) - 1, "i32");
        Emit(static_cast<std::uint64_t>(v.value_or(0)), 4);
        return v.has_value();
      }
    }
  }

  bool Operand(Stream& s, OperandKind kind, int depth) {
    switch (kind) {
      case OperandKind::kActor:
        return Actor(s);
      case OperandKind::kTarget: {
        const int column = s.Column();
        const auto v = Const(s);
        if (v && (*v < 0 || *v > 65535)) {
          // Only reports; the two bytes are still written and true is returned, so later operands
          // on the line are checked as well.
          Error(column, "target " + std::to_string(*v) + " outside 0..65535");
        }
        Emit(static_cast<std::uint64_t>(v.value_or(0)), 2);
        return v.has_value();
      }
      case OperandKind::kText:
        return Text(s);
      case OperandKind::kExpr:
        return Expression(s, depth);
      default:
        return Integer(s, kind);
    }
  }

  bool Actor(Stream& s) {
    const Token* t = s.Peek();
    if (t != nullptr && t->type == Token::kIdent &&
        (t->text == "self" || t->text == "stack" || t->text == "battle")) {
      ++s.i;
      // Actors share one 16-bit number: self is 256, battle(n) is 257 + n, and stack(n) is -n - 1,
      // so battle(3) gives 260 and stack(0) gives -1, written FF FF. The limits on n keep the
      // result within 16 bits. A plain number is written as it stands.
      std::int64_t v = 256;
      if (t->text != "self") {
        if (!Expect(s, "(")) return false;
        const auto n = Ranged(s, 0, t->text == "stack" ? 32767 : 65535 - 257, t->text.c_str());
        if (!n || !Expect(s, ")")) return false;
        v = t->text == "stack" ? -*n - 1 : 257 + *n;
      }
      Emit(static_cast<std::uint64_t>(v), 2);
      return true;
    }
    const auto v = Ranged(s, -32768, 65535, "actor");
    Emit(static_cast<std::uint64_t>(v.value_or(0)), 2);
    return v.has_value();
  }

  bool Text(Stream& s) {
    const Token* t = s.Peek();
    if (t == nullptr || t->type != Token::kString) {
      Error(s.Column(), "expected a text");
      return false;
    }
    ++s.i;
    for (const std::uint8_t b : t->bytes) Emit(b, 1);
    Emit(0, 1);
    return true;
  }

  // Writes a bracketed expression in the order it is typed, operands first, with no precedence or
  // regrouping. [ 2 3 + ] becomes 00 02 00 00 00, 00 03 00 00 00, 6B and the closing FF. The
  // caller's depth is passed on to commands nested inside.
  bool Expression(Stream& s, int depth) {
    if (!Expect(s, "[")) return false;
    // Set by end and by assignments, which close the expression themselves. After that only "]"
    // may follow.
    bool ended = false;
    while (!s.IsPunct("]")) {
      const Token* t = s.Peek();
      if (t == nullptr) {
        Error(s.Column(), "expected ']'");
        return false;
      }
      if (ended) {
        Error(t->column, "tokens after the end of the expression");
        return false;
      }
      // Command names are left out here: a command may stand in an expression only inside
      // parentheses, where its result is the value.
      if (t->type == Token::kNumber || (t->type == Token::kIdent && !kKeywords.contains(t->text) &&
                                        t->text[0] != '.' && FindScriptOp(t->text) < 0)) {
        ++s.i;
        std::optional<std::int64_t> v = t->type == Token::kNumber ? t->value : Symbol(*t);
        if (!v) return false;
        if (*v > (1ll << 32) - 1) {
          Error(t->column, "push " + std::to_string(*v) + " out of range");
          return false;
        }
        // Byte 0 announces a push, and the four bytes after it are the value.
        Emit(0, 1);
        Emit(static_cast<std::uint64_t>(*v), 4);
        continue;
      }
      // A minus sign written against a number is part of it.
      if (s.IsPunct("-") && s.Peek(1) != nullptr && s.Peek(1)->type == Token::kNumber &&
          s.Peek(1)->column == t->endColumn) {
        const std::int64_t v = -s.Peek(1)->value;
        s.i += 2;
        if (v < -(1ll << 31)) {
          Error(t->column, "push " + std::to_string(v) + " out of range");
          return false;
        }
        Emit(0, 1);
        Emit(static_cast<std::uint64_t>(v), 4);
        continue;
      }
      if (t->type == Token::kIdent && t->text == "neg") {
        ++s.i;
        Emit(0x6D, 1);
        continue;
      }
      if (t->type == Token::kIdent && t->text == "end") {
        ++s.i;
        std::int64_t n = 0xFF;
        if (s.IsPunct("(")) {
          ++s.i;
          const int column = s.Column();
          const auto v = Const(s);
          if (!v || !Expect(s, ")")) return false;
          // An end byte may not be 0, which means push, nor anything in 0x61..0x7C, which are
          // operators. A plain end writes 0xFF.
          if (!((*v >= 0x01 && *v <= 0x60) || (*v >= 0x7D && *v <= 0xFF))) {
            Error(column, "end byte " + std::to_string(*v) + " is no end byte");
            return false;
          }
          n = *v;
        }
        Emit(static_cast<std::uint64_t>(n), 1);
        ended = true;
        continue;
      }
      if (s.IsPunct("(")) {
        ++s.i;
        // Expression and Command call each other for nested commands, so this limit bounds the
        // recursion on deeply nested source.
        if (depth >= 64) {
          Error(t->column, "commands as values nested too deep");
          return false;
        }
        Emit(0x7B, 1);
        const Token* m = s.Peek();
        const int op = m != nullptr && m->type == Token::kIdent ? FindScriptOp(m->text) : -1;
        if (op < 0) {
          Error(s.Column(), "expected a command");
          return false;
        }
        ++s.i;
        if (!Command(s, op, depth + 1)) return false;
        if (!Expect(s, ")")) return false;
        continue;
      }
      bool matched = false;
      if (t->type == Token::kPunct) {
        for (const ExprOperator& op : kExprOperators) {
          if (t->text == op.token) {
            ++s.i;
            Emit(op.byte, 1);
            ended = op.assignment;
            matched = true;
            break;
          }
        }
      }
      if (!matched) {
        Error(t->column, "unexpected '" + t->text + "' in an expression");
        return false;
      }
    }
    ++s.i;
    // An expression that did not close itself gets the default end byte. After [ 5 *= ] nothing is
    // added, since 0x73 was the last byte.
    if (!ended) Emit(0xFF, 1);
    return true;
  }

  // Operands separated by commas up to the end of the line or a closing parenthesis.
  bool AtOperandsEnd(const Stream& s) const { return s.AtEnd() || s.IsPunct(")"); }

  bool Comma(Stream& s, const std::string& name) {
    if (s.IsPunct(",")) {
      ++s.i;
      return true;
    }
    Error(s.Column(), "too few operands for " + name);
    return false;
  }

  // Writes the opcode, which is the index into ScriptOps(), then the operands in the form its
  // layout asks for. Called by Line at depth 0 and by Expression for a command in parentheses. It
  // stops before a closing parenthesis and leaves it to the caller.
  bool Command(Stream& s, int op, int depth) {
    const ScriptOpInfo& info = ScriptOps()[static_cast<std::size_t>(op)];
    const std::string name = info.name.empty() ? "op" + std::to_string(op) : std::string(info.name);
    Emit(static_cast<std::uint64_t>(op), 1);
    switch (info.layout) {
      case OpLayout::kPlain:
        for (std::size_t k = 0; k < info.operands.size(); ++k) {
          if (k > 0 && !Comma(s, name)) return false;
          if (AtOperandsEnd(s)) {
            Error(s.Column(), "too few operands for " + name);
            return false;
          }
          if (!Operand(s, info.operands[k], depth)) return false;
        }
        break;
      case OpLayout::kSwitch:
        if (!Switch(s, depth)) return false;
        break;
      case OpLayout::kChoiceWindow:
        // Four u16 values and one s16 come first, then any number of texts. Each text ends with
        // its own 0, and one more 0 closes the list.
        for (int k = 0; k < 5; ++k) {
          if (k > 0 && !Comma(s, name)) return false;
          if (!Integer(s, k < 4 ? OperandKind::kU16 : OperandKind::kS16)) return false;
        }
        while (s.IsPunct(",")) {
          ++s.i;
          if (!Text(s)) return false;
        }
        Emit(0, 1);
        break;
      case OpLayout::kOpenShop:
        while (!AtOperandsEnd(s)) {
          // 0xFFFF closes the list, so the highest key allowed is 0xFFFE. An empty list is
          // accepted and writes just the closing FF FF, and a comma after the last key does no
          // harm.
          const auto v = Ranged(s, 0, 0xFFFE, "item key");
          if (!v) return false;
          Emit(static_cast<std::uint64_t>(*v), 2);
          if (!s.IsPunct(",")) break;
          ++s.i;
        }
        Emit(0xFFFF, 2);
        break;
      case OpLayout::kSetValue: {
        const int column = s.Column();
        const auto sel = Ranged(s, -128, 255, "u8");
        if (!sel) return false;
        Emit(static_cast<std::uint64_t>(*sel), 1);
        // Masked to the byte that is written, so that -1 and 255 are treated as the same selector.
        // The comma must be present exactly when the selector takes an expression; either mismatch
        // is reported at the selector.
        const bool takes = SetValueTakesExpr(*sel & 0xFF);
        if (s.IsPunct(",") != takes) {
          Error(column, "SetValue " + std::to_string(*sel) +
                            (takes ? " needs an expression" : " takes no expression"));
          return false;
        }
        if (takes && (!Comma(s, name) || !Expression(s, depth))) return false;
        break;
      }
      case OpLayout::kSetActorField: {
        if (!Actor(s) || !Comma(s, name)) return false;
        const int column = s.Column();
        const auto field = Ranged(s, -128, 255, "u8");
        if (!field) return false;
        Emit(static_cast<std::uint64_t>(*field), 1);
        // Fields up to kLastActorFieldWithExpr carry an expression and the ones above it do not.
        // Masking makes a field given as -1 count as 255.
        const bool takes = (*field & 0xFF) <= kLastActorFieldWithExpr;
        if (s.IsPunct(",") != takes) {
          Error(column, "SetActorField field " + std::to_string(*field) +
                            (takes ? " needs an expression" : " takes no expression"));
          return false;
        }
        if (takes && (!Comma(s, name) || !Expression(s, depth))) return false;
        break;
      }
      case OpLayout::kBattleOp: {
        if (!Actor(s) || !Comma(s, name)) return false;
        const int column = s.Column();
        const auto operation = Ranged(s, -128, 255, "u8");
        if (!operation) return false;
        Emit(static_cast<std::uint64_t>(*operation), 1);
        // The eight s16 values are required for every operation; only kBattleOpWithExpr has an
        // expression after them.
        for (int k = 0; k < 8; ++k) {
          if (!Comma(s, name) || !Integer(s, OperandKind::kS16)) return false;
        }
        const bool takes = (*operation & 0xFF) == kBattleOpWithExpr;
        if (s.IsPunct(",") != takes) {
          Error(column, "BattleOp operation " + std::to_string(*operation) +
                            (takes ? " needs an expression" : " takes no expression"));
          return false;
        }
        if (takes && (!Comma(s, name) || !Expression(s, depth))) return false;
        break;
      }
    }
    // A ")" passes here because it may close a nested command.
    if (!AtOperandsEnd(s)) {
      Error(s.Column(), "too many operands for " + name);
      return false;
    }
    return true;
  }

  // After the expression come the number of cases, the value and target of each, and the default
  // target. With 1 => 10, 2 => 20, 30 that is 02 00, 01 00 0A 00, 02 00 14 00, 1E 00. The cases
  // are collected first because their number is written ahead of them.
  bool Switch(Stream& s, int depth) {
    if (!Expression(s, depth)) return false;
    struct Case {
      std::int64_t value;
      std::int64_t target;
    };
    std::vector<Case> cases;
    std::optional<std::int64_t> fallback;
    while (s.IsPunct(",")) {
      ++s.i;
      // An entry without "=>" is the default target, and any entry after it is refused.
      if (fallback) {
        Error(s.Column(), "the default target must come last");
        return false;
      }
      const int column = s.Column();
      const auto first = Const(s);
      if (!first) return false;
      if (s.IsPunct("=>")) {
        ++s.i;
        if (*first < -32768 || *first > 65535) {
          Error(column, "case " + std::to_string(*first) + " out of range");
          return false;
        }
        const int targetColumn = s.Column();
        const auto target = Const(s);
        if (!target) return false;
        if (*target < 0 || *target > 65535) {
          Error(targetColumn, "target " + std::to_string(*target) + " outside 0..65535");
          return false;
        }
        cases.push_back({*first, *target});
      } else {
        if (*first < 0 || *first > 65535) {
          Error(column, "target " + std::to_string(*first) + " outside 0..65535");
          return false;
        }
        fallback = *first;
      }
    }
    if (!fallback) {
      Error(s.Column(), "Switch needs a default target");
      return false;
    }
    Emit(cases.size(), 2);
    for (const Case& c : cases) {
      Emit(static_cast<std::uint64_t>(c.value), 2);
      Emit(static_cast<std::uint64_t>(c.target), 2);
    }
    Emit(static_cast<std::uint64_t>(*fallback), 2);
    return true;
  }

  // ---- Directives ----
  bool Directive(Stream& s, const std::string& name, int column) {
    if (name == ".u8" || name == ".byte" || name == ".s8" || name == ".u16" || name == ".s16" ||
        name == ".i32") {
      const OperandKind kind = name == ".u16"   ? OperandKind::kU16
                               : name == ".s16" ? OperandKind::kS16
                               : name == ".i32" ? OperandKind::kI32
                               : name == ".s8"  ? OperandKind::kS8
                                                : OperandKind::kU8;
      do {
        if (!Integer(s, kind)) return false;
      } while (s.IsPunct(",") && (++s.i, true));
      return true;
    }
    if (name == ".text" || name == ".chars") {
      const Token* t = s.Peek();
      if (t == nullptr || t->type != Token::kString) {
        Error(s.Column(), "expected a text");
        return false;
      }
      ++s.i;
      for (const std::uint8_t b : t->bytes) Emit(b, 1);
      // .text adds the closing 0 and .chars does not, which allows a text to be built from several
      // lines.
      if (name == ".text") Emit(0, 1);
      return true;
    }
    if (name == ".fill" || name == ".align" || name == ".origin") {
      // Sizes must be known in the first pass.
      unresolved_ = false;
      const auto n =
          Ranged(s, name == ".align" ? 1 : 0, name == ".origin" ? 0x7FFFFFFF : 65536, name.c_str());
      if (!n) return false;
      if (unresolved_) knownLate_.insert(lineNo_);
      // By the second pass the symbol has its value, so the forward reference can no longer be
      // seen; the line recorded in the first pass gives it away. With ".fill tail, 0" above
      // "tail:", the first pass placed no bytes, and filling now would move the labels behind it.
      if (pass_ == 2 && knownLate_.contains(lineNo_)) {
        Error(column, name + " needs values defined before it");
        return false;
      }
      if (name == ".origin") {
        // Labels are origin_ plus the bytes so far, so changing the origin after output has begun
        // would put earlier and later labels on different bases.
        if (!bytes_.empty()) {
          Error(column, ".origin only before the first byte");
          return false;
        }
        origin_ = *n;
        return true;
      }
      if (name == ".align") {
        while ((origin_ + static_cast<std::int64_t>(bytes_.size())) % *n != 0) Emit(0, 1);
        return true;
      }
      if (!Comma(s, name)) return false;
      const auto v = Ranged(s, -128, 255, "fill value");
      if (!v) return false;
      for (std::int64_t k = 0; k < *n; ++k) Emit(static_cast<std::uint64_t>(*v), 1);
      return true;
    }
    if (name == ".equ") {
      const Token* t = s.Peek();
      if (t == nullptr || t->type != Token::kIdent || !ValidName(*t)) return false;
      ++s.i;
      if (!Comma(s, name)) return false;
      const auto v = Const(s);
      if (!v) return false;
      Define(*t, *v);
      return true;
    }
    if (name == ".chips" || name == ".patterns") {
      do {
        const int groupColumn = s.Column();
        const auto g = Ranged(s, 0, 65535, "group");
        if (!g) return false;
        // The low byte is written first, so a group such as 511 (0x01FF) would start with FF, the
        // same as the four FF bytes that close the list.
        if ((*g & 0xFF) == 0xFF) {
          Error(groupColumn, "group " + std::to_string(*g) + " would read as the end of the list");
          return false;
        }
        if (!Comma(s, name)) return false;
        const auto f = name == ".chips" ? Ranged(s, -32768, 32767, "chip file")
                                        : Ranged(s, 0, 65535, "pattern file");
        if (!f) return false;
        Emit(static_cast<std::uint64_t>(*g), 2);
        Emit(static_cast<std::uint64_t>(*f), 2);
      } while (s.IsPunct(",") && (++s.i, true));
      Emit(0xFFFFFFFFu, 4);
      return true;
    }
    Error(column, "unknown directive '" + name + "'");
    return false;
  }

  // A label named like a command would be ambiguous at the start of a line and inside an
  // expression, so command names are reserved as well as keywords. Adding a command can therefore
  // break a script that uses its name as a label.
  bool ValidName(const Token& t) {
    if (kKeywords.contains(t.text) || FindScriptOp(t.text) >= 0 || t.text[0] == '.') {
      Error(t.column, "'" + t.text + "' is a reserved word");
      return false;
    }
    return true;
  }

  void Define(const Token& t, std::int64_t value) {
    if (pass_ == 1) {
      // emplace keeps the first value, and the line of the repeated definition is remembered. The
      // second pass finds every name already present, so without this set it could not tell a
      // duplicate from the same definition met again.
      if (!symbols_.emplace(t.text, value).second) duplicates_.insert(lineNo_);
      return;
    }
    if (duplicates_.contains(lineNo_)) {
      Error(t.column, "duplicate label '" + t.text + "'");
      return;
    }
    // An .equ that used a later label was worked out with 0 in the first pass; storing it again
    // gives the lines below it the final value.
    symbols_[t.text] = value;
  }

  // Takes an optional label, then an optional command or directive. A refused label does not stop
  // the rest of the line, so one line can report both.
  void Line(std::string_view text) {
    std::vector<Token> tokens;
    if (!Lex(text, tokens)) return;
    Stream s{tokens, 0, static_cast<int>(text.size()) + 1};
    if (s.Peek() != nullptr && s.Peek()->type == Token::kIdent && s.IsPunct(":", 1)) {
      const Token& label = *s.Peek();
      s.i += 2;
      if (ValidName(label)) {
        // The label gets the address of the next byte, taken before the rest of its own line is
        // written.
        Define(label, origin_ + static_cast<std::int64_t>(bytes_.size()));
      }
    }
    if (s.AtEnd()) return;
    const Token& head = *s.Peek();
    ++s.i;
    if (head.type != Token::kIdent) {
      Error(head.column, "expected a command or a directive");
      return;
    }
    const std::size_t before = bytes_.size();
    bool ok;
    if (head.text[0] == '.') {
      ok = Directive(s, head.text, head.column);
      if (ok && !s.AtEnd()) {
        Error(s.Column(), "unexpected '" + s.Peek()->text + "'");
        ok = false;
      }
    } else {
      const int op = FindScriptOp(head.text);
      if (op < 0) {
        Error(head.column, "unknown command '" + head.text + "'");
        return;
      }
      ok = Command(s, op, 0);
      // Command stops at a ")" without complaint, so a stray one at the top level is caught here.
      if (ok && !s.AtEnd()) {
        Error(s.Column(), "unexpected '" + s.Peek()->text + "'");
        ok = false;
      }
    }
    (void)before;
    (void)ok;
  }

  // Views the caller's name, which must live as long as the Assembler; Error copies it into each
  // message.
  std::string_view file_;
  std::int64_t defaultOrigin_;
  std::int64_t origin_ = 0;
  std::vector<std::string> lines_;
  int pass_ = 1;
  int lineNo_ = 0;
  bool unresolved_ = false;
  // Lines of sizing directives that used a symbol before its definition, found in the first pass
  // and reported in the second.
  std::set<int> knownLate_;
  std::set<int> duplicates_;
  std::map<std::string, std::int64_t> symbols_;
  std::vector<std::uint8_t> bytes_;
  // Runs parallel to bytes_: entry k is the source line that wrote byte k.
  std::vector<int> byteLines_;
  std::vector<AssembleError> errors_;
};

}  // namespace

std::string AssembleResult::ErrorText() const {
  std::string out;
  for (const AssembleError& e : errors) {
    out += e.file + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " +
           e.message + "\n";
  }
  return out;
}

AssembleResult Assemble(std::string_view source, std::string_view fileName,
                        const AssembleOptions& options) {
  return Assembler(source, fileName, options.origin).Run();
}

// Builds a small source with one .equ per symbol and reads the last one back. With a = 4 and the
// text "a+2" the final line is ".equ result__, a+2" and the value is 6. The symbols must have
// valid label names and values within 2^40 on either side, and none may be called result__, or the
// assembly fails.
bool EvaluateConstant(std::string_view text, const std::map<std::string, std::int64_t>& symbols,
                      std::int64_t& value, std::string& message) {
  std::string source;
  for (const auto& [name, v] : symbols) source += ".equ " + name + ", " + std::to_string(v) + "\n";
  source += ".equ result__, " + std::string(text) + "\n";
  const AssembleResult result = Assemble(source, "value");
  if (!result.ok) {
    // Only the message is passed on, since its line and column refer to the generated source and
    // would mean nothing to the caller.
    message = result.errors.empty() ? "bad value" : result.errors.front().message;
    return false;
  }
  value = result.symbols.at("result__");
  return true;
}

}  // namespace qrvtools
