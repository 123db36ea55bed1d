// image-writer: writes an image or mask-image entry.
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/resource_writers/writer_commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return qrvtools::RunImageWriter(args, std::cerr);
}
