// sample-data <data folder> <config folder> <program folder>: writes the project's minimal game
// data (the eight archives and the logo movie), the settings a windowed run on it uses, and the
// sample tune as the program's WAV track and MIDI song.
#include <exception>
#include <iostream>

#include "tools/sample_data/sample_data.h"
#include "tools/sample_data/sample_media.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: sample-data <data folder> <config folder> <program folder>\n";
    return 2;
  }
  try {
    qrvtools::WriteSampleData(argv[1]);
    qrvtools::WriteSampleSettings(argv[2]);
    qrvtools::WriteSampleMedia(argv[1], argv[3]);
  } catch (const std::exception& error) {
    std::cerr << "sample-data: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
