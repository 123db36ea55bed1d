/*
 * Hands the arguments after the program name to RunScriptAsm, prints its texts and returns its
 * code.
 */
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/script_asm/script_asm.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string out;
  std::string errors;
  const int code = qrvtools::RunScriptAsm(args, out, errors);
  std::cout << out;
  std::cerr << errors;
  return code;
}
