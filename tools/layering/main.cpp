// layering-check [root]: prints every include that breaks the room order of game/rooms.txt
// and exits 1 when there is one.
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/layering/layering.h"

int main(int argc, char** argv) {
  const std::filesystem::path root = argc > 1 ? argv[1] : ".";
  std::ifstream table(root / "game/rooms.txt");
  if (!table) {
    std::cerr << "layering-check: cannot read " << (root / "game/rooms.txt") << "\n";
    return 2;
  }
  std::stringstream text;
  text << table.rdbuf();
  const auto violations = qrvtools::CheckLayering(root, qrvtools::ParseRoomTable(text.str()));
  for (const auto& violation : violations) std::cout << qrvtools::Describe(violation) << "\n";
  return violations.empty() ? 0 : 1;
}
