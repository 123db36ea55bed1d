#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrvtools {

struct AssembleOptions {
  // The offset of the unit's first byte (a .origin directive overrides it).
  std::int64_t origin = 0;
};

struct AssembleError {
  std::string file;
  int line = 0;
  int column = 0;
  std::string message;
};

struct AssembleResult {
  bool ok = false;
  std::vector<std::uint8_t> bytes;
  // Label and .equ name -> value (a label's value is its offset plus the origin).
  std::map<std::string, std::int64_t> symbols;
  // The source line (1-based) of each byte.
  std::vector<int> byteLines;
  std::vector<AssembleError> errors;
  std::int64_t origin = 0;

  // "file:line:column: message" lines.
  std::string ErrorText() const;
};

// Turns script source text into byte code; no bytes when anything is wrong.
AssembleResult Assemble(std::string_view source, std::string_view fileName,
                        const AssembleOptions& options = {});

// Source text for bytes [from, to) of `bytes`, whose first byte lies at offset `origin`.
// Assembling the text gives exactly those bytes.
std::string Disassemble(std::span<const std::uint8_t> bytes, std::int64_t origin = 0,
                        std::size_t from = 0, std::size_t to = static_cast<std::size_t>(-1));

// Evaluates a constant expression (numbers, +, -, parentheses, names of `symbols`); false with
// a message when it cannot.
bool EvaluateConstant(std::string_view text, const std::map<std::string, std::int64_t>& symbols,
                      std::int64_t& value, std::string& message);

// script-asm [--origin N] [-o out.bin] [--symbols out.txt] in.qs, or
// script-asm --disassemble [--origin N] [--from A] [--to B] in.bin. Returns the exit code.
int RunScriptAsm(std::span<const std::string_view> args, std::string& out, std::string& errors);

}  // namespace qrvtools
