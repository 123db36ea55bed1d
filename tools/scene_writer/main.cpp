/*
 * Passes the arguments to RunSceneWriter, prints the errors it collected and returns its code as
 * exit status.
 */
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/scene_writer/scene_source.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string errors;
  const int code = qrvtools::RunSceneWriter(args, errors);
  std::cerr << errors;
  return code;
}
