// sample-entries <file>: draws the sample entries once and writes them to <file>, which the test
// programs of the build read instead of drawing them again in every test process.
#include <exception>
#include <iostream>

#include "tools/archive/entries_file.h"
#include "tools/sample_data/sample_data.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: sample-entries <file>\n";
    return 2;
  }
  try {
    qrvtools::WriteEntriesFile(argv[1], qrvtools::BuildSampleEntries());
  } catch (const std::exception& error) {
    std::cerr << "sample-entries: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
