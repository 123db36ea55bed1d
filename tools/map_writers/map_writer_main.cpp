// map-writer <description.txt> <out folder>: writes map.bin, chips.bin and composites.bin, raw
// entries for archive-writer.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tools/map_writers/map_text.h"

namespace {

// Binary mode keeps the platform from translating newline bytes. A failed open leaves the stream
// in a failed state too, so the check after the write covers both.
void Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong usage returns 2, while a failure during the work returns 1.
  if (argc != 3) {
    std::cerr << "usage: map-writer <description.txt> <out folder>\n";
    return 2;
  }
  try {
    const std::filesystem::path description = argv[1];
    std::ifstream in(description);
    if (!in) throw std::runtime_error("cannot read " + description.string());
    std::stringstream text;
    text << in.rdbuf();
    // Sheet files are looked up beside the description, not in the working directory. Parsing
    // comes before the output folder is created, so a description with an error leaves no output
    // behind.
    const qrvtools::MapText map = qrvtools::ParseMapText(text.str(), description.parent_path());
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    Write(out / "map.bin", qrvtools::BuildMapFile(map.spec));
    Write(out / "chips.bin", qrvtools::BuildMapChipFile(map.chips));
    Write(out / "composites.bin", qrvtools::BuildCompositeFile(map.composites));
  } catch (const std::exception& error) {
    std::cerr << "map-writer: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
