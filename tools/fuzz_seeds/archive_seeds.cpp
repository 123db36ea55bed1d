// Seeds of the archive fuzz targets: block chains, archive images and packer inputs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/archive/archive_writer.h"
#include "tools/archive/packer.h"
#include "tools/archive/payload.h"
#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

using qrvtools::ArchiveEntry;
using qrvtools::PackMethod;

// Small inputs with literals, fills, runs, near and far references.
std::vector<Bytes> SampleData() {
  const Bytes payload = qrvtools::MakeBenchmarkPayload();
  // Runs of 40, 300 and 20 equal bytes, the middle one longer than a single byte can count.
  Bytes runs(40, 'a');
  runs.insert(runs.end(), 300, 'b');
  runs.insert(runs.end(), {'x', 'y', 'z'});
  runs.insert(runs.end(), 20, 'c');
  Bytes far = FromText("0123456789abcdefghij");
  // Dots fill the gap up to 600 bytes, so the repeated first 20 bytes can only be matched by
  // reaching 600 bytes back.
  far.resize(600, '.');
  far.insert(far.end(), far.begin(), far.begin() + 20);
  return {
      FromText("HELLO HELLO HELLO HELLO, said the packed entry"),
      runs,
      far,
      // The picture header and the start of its gradient; the end of the random bytes.
      Bytes(payload.begin(), payload.begin() + 1500),
      Bytes(payload.end() - 700, payload.end()),
      {},
  };
}

// The chains the unpacker's documentation gives, each with a known result.
const std::vector<Bytes>& VectorChains() {
  // Built on the first call and shared from then on. Seed names follow the position, and the mixed
  // archive picks chain 1 by index, so new chains belong at the end.
  static const std::vector<Bytes> chains = {
      {0x08, 0x00, 0x05, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x00},
      {0x0A, 0x00, 0x03, 0x61, 0x62, 0x63, 0x80, 0x03, 0x60, 0x7F, 0x00},
      {0x04, 0x00, 0x45, 0x2A, 0x00},
      {0x06, 0x00, 0x01, 0x41, 0x65, 0x2A, 0x00},
      {0x08, 0x00, 0x02, 0x61, 0x62, 0x80, 0x02, 0x65, 0x00},
      {0x06, 0x00, 0x00, 0x06, 0x41, 0x00, 0x00},
      {0x0A, 0x00, 0x00, 0x02, 0x58, 0x01, 0xF2, 0x03, 0x00, 0x00, 0x00},
      {0x06, 0x00, 0x03, 0x61, 0x62, 0x63, 0x01, 0x08, 0x00, 0x00, 0x71, 0x03, 0x00, 0x00, 0x00,
       0x00},
      {0x05, 0x00, 0x5F, 0xFF, 0x2A, 0x00},
  };
  return chains;
}

void WriteUnpackSeeds(const std::filesystem::path& folder) {
  int index = 0;
  for (const Bytes& chain : VectorChains()) {
    qrvtools::WriteSeed(folder, "vector-" + std::to_string(index++), AsText(chain));
  }
  index = 0;
  for (const Bytes& data : SampleData()) {
    // The index runs on across samples, so sample s with method m is named 3 s + m: packed-7 is
    // sample 2 packed with kBits. Reordering either list renames the seeds.
    for (PackMethod method : {PackMethod::kTokens, PackMethod::kBits, PackMethod::kAlternating}) {
      const Bytes chain = qrvtools::Pack(data, {.method = method, .bodyLimit = 40});
      qrvtools::WriteSeed(folder, "packed-" + std::to_string(index++), AsText(chain));
    }
  }
}

void WriteArchiveSeeds(const std::filesystem::path& folder) {
  const std::vector<Bytes> data = SampleData();
  // One archive mixes packed, empty and raw entries and all three pack methods. The last entry
  // stores a ready-made chain raw, so that one does not come from the packer.
  const std::vector<ArchiveEntry> mixed = {
      ArchiveEntry::Packed(data[0]),
      ArchiveEntry::Empty(),
      ArchiveEntry::Raw(data[1]),
      ArchiveEntry::Packed(data[2], {.method = PackMethod::kBits}),
      ArchiveEntry::Packed(data[3], {.method = PackMethod::kAlternating, .bodyLimit = 64}),
      ArchiveEntry::Raw(VectorChains()[1]),
  };
  const Bytes archive = qrvtools::BuildArchive(mixed);
  qrvtools::WriteSeed(folder, "mixed", AsText(archive));
  // Cut inside its last entry, and with an offset pair that runs backwards.
  qrvtools::WriteSeed(folder, "truncated", AsText(Bytes(archive.begin(), archive.end() - 5)));
  // A single byte changes in a copy, so the rest still equals the mixed seed.
  Bytes backwards = archive;
  backwards[20] = 0xFF;
  qrvtools::WriteSeed(folder, "backwards", AsText(backwards));
  qrvtools::WriteSeed(folder, "empty-archive", AsText(qrvtools::BuildArchive({})));
  std::vector<ArchiveEntry> chains;
  // Stored raw because these are already packed chains; Packed would wrap them a second time.
  for (const Bytes& chain : VectorChains()) chains.push_back(ArchiveEntry::Raw(chain));
  qrvtools::WriteSeed(folder, "vectors", AsText(qrvtools::BuildArchive(chains)));
}

void WritePackRoundTripSeeds(const std::filesystem::path& folder) {
  int index = 0;
  for (const Bytes& data : SampleData()) {
    // Each seed is a method byte and a limit byte followed by the data. Six samples, three methods
    // and three limits make 54 seeds, numbered 9 s + 3 m + l: input-14 is sample 1, method 1,
    // limit 255.
    for (std::uint8_t method = 0; method < 3; ++method) {
      // The two smallest values of a byte and its largest.
      for (std::uint8_t limit : {0, 1, 255}) {
        Bytes seed = {method, limit};
        // The empty sample adds nothing, which leaves a seed of just the two leading bytes.
        seed.insert(seed.end(), data.begin(), data.end());
        qrvtools::WriteSeed(folder, "input-" + std::to_string(index++), AsText(seed));
      }
    }
  }
}

}  // namespace

QRV_SEED_WRITER("unpack", WriteUnpackSeeds);
QRV_SEED_WRITER("archive", WriteArchiveSeeds);
QRV_SEED_WRITER("pack_roundtrip", WritePackRoundTripSeeds);
