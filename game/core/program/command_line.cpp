#include "game/core/program/command_line.h"

#include "game/core/data/archive.h"
#include "game/core/save/save_name.h"

bool ParseCommandLine(std::span<const std::string> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') return false;
    std::string* folder = nullptr;
    switch (arg[1]) {
      case 'l':
      case 'L':
        folder = &DataFolder;
        break;
      case 's':
      case 'S':
        folder = &SaveFolder;
        break;
      default:
        return false;
    }
    if (arg.size() > 2) {
      folder->assign(arg, 2);
    } else if (i + 1 < args.size()) {
      *folder = args[++i];
    } else {
      folder->clear();
    }
  }
  // The archive names are joined to the data folder with a separator, so an empty data folder
  // would mean the root; it means the working folder.
  if (DataFolder.empty()) DataFolder.assign(1, '.');
  return true;
}
