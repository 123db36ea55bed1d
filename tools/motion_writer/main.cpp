/*
 * Hands the arguments after the program name to RunMotionWriter, prints both texts it filled
 * whatever the result, and exits with its code.
 */
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/battle_writers/effect_motion_builder.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string out;
  std::string errors;
  const int code = qrvtools::RunMotionWriter(args, out, errors);
  std::cout << out;
  std::cerr << errors;
  return code;
}
