// archive-writer <out.dat> <manifest> [--entries N]: writes one data archive from a manifest.
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/archive/archive_writer.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return qrvtools::RunArchiveWriter(args, std::cerr);
}
