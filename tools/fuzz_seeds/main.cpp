// fuzz-seeds <target name> <folder>: writes the seed corpus of one fuzz target.
#include <iostream>

#include "tools/fuzz_seeds/seed_writers.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: fuzz-seeds <target name> <folder>\n";
    return 2;
  }
  return qrvtools::RunSeedWriter(argv[1], argv[2], std::cerr);
}
