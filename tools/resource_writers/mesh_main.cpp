// qrvmeshwriter: writes a mesh entry from its text form.
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/resource_writers/mesh_track_commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return qrvtools::RunMeshWriter(args, std::cerr);
}
