// sample-data <data folder> <config folder> <program folder> [<sample sources>]: writes the
// project's game data (the eight archives and the logo movie), the settings a windowed run on
// it uses, and the sample tunes as the program's WAV tracks and MIDI songs. With the sources
// (the project's sample/) the data holds the playable sample's scenes, and the settings play
// the movies.
#include <exception>
#include <iostream>
#include <string>

#include "tools/sample_data/sample_art.h"
#include "tools/sample_data/sample_data.h"
#include "tools/sample_data/sample_media.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr
        << "usage: sample-data <data folder> <config folder> <program folder> [<sample sources>]\n";
    return 2;
  }
  try {
    if (argc == 5) {
      qrvtools::WriteSampleGame(argv[1], argv[4]);
    } else {
      qrvtools::WriteSampleData(argv[1]);
    }
    qrvtools::WriteSampleSettings(argv[2]);
    if (argc == 5) {
      std::string error;
      if (!qrvtools::WriteSettingsValues(argv[2], {"EnableMovie=1"}, error)) {
        std::cerr << "sample-data: " << error << "\n";
        return 1;
      }
    }
    qrvtools::WriteSampleMedia(argv[1], argv[3]);
    if (argc == 5) qrvtools::WriteSampleLogo(argv[1], argv[4]);
  } catch (const std::exception& error) {
    std::cerr << "sample-data: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
