// settings-writer <config folder> <Name>=<value> ...: sets settings values (DWORDs) in the
// settings store of a config folder ($XDG_CONFIG_HOME), for scripts that choose how the game
// starts. Status 2, writing nothing, for a bad name or number or a store that cannot be written.
#include <iostream>
#include <string>
#include <vector>

#include "tools/sample_data/sample_data.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: settings-writer <config folder> <Name>=<value> ...\n";
    return 2;
  }
  const std::vector<std::string> assignments(argv + 2, argv + argc);
  std::string error;
  if (!qrvtools::WriteSettingsValues(argv[1], assignments, error)) {
    std::cerr << "settings-writer: " << error << "\n";
    return 2;
  }
  return 0;
}
