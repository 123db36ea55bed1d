// pattern-writer <patterns.txt> <out>: writes a chip-pattern entry.
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/resource_writers/writer_commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return qrvtools::RunPatternWriter(args, std::cerr);
}
