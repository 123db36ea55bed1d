// sample-data <data folder> <config folder>: writes the project's minimal game data (the eight
// archives) and the settings a windowed run on it uses.
#include <exception>
#include <iostream>

#include "tools/sample_data/sample_data.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: sample-data <data folder> <config folder>\n";
    return 2;
  }
  try {
    qrvtools::WriteSampleData(argv[1]);
    qrvtools::WriteSampleSettings(argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "sample-data: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
