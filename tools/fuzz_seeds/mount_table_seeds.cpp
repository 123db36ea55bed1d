// Seeds of the mount_table fuzz target: a mount table, a NUL, then label lines
// "<label name>\t<device>".
#include <string>

#include "tools/fuzz_seeds/seed_writers.h"

namespace {

void WriteMountTableSeeds(const std::filesystem::path& folder) {
  const std::string table =
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0\n"
      "/dev/sr0 /media/cdrom0 iso9660 ro,nosuid,nodev 0 0\n"
      "/dev/sr1 /media/My\\040Game\\040Disc udf ro 0 0\n"
      "/dev/sdb1 /home/user/game ext4 rw 0 0\n";
  const std::string labels =
      "QRV_CD1\t/dev/sr0\n"
      "Game\\x20Disc\t/dev/sr1\n"
      "DATA\t/dev/sdb1\n";
  qrvtools::WriteSeed(folder, "table-and-labels", table + std::string(1, '\0') + labels);
  qrvtools::WriteSeed(folder, "table-only", table);
  qrvtools::WriteSeed(folder, "empty", "");
}

}  // namespace

QRV_SEED_WRITER("mount_table", WriteMountTableSeeds);
