// Seeds of the data_tables fuzz target: the seven tables joined as the target splits them.
#include <string>
#include <vector>

#include "tools/data_tables/table_writers.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

using qrvtools::ItemSpec;
using qrvtools::MagicSpec;
using qrvtools::TableSet;

std::string WithItems(std::vector<ItemSpec> items) {
  TableSet tables = qrvtools::SampleTables();
  tables.items = qrvtools::WriteItemTable(items);
  return qrvtools::JoinTables(tables);
}

// The sample set with one more magic whose description starts past the table's end.
std::string MagicTextPastTheEnd() {
  TableSet tables = qrvtools::SampleTables();
  const MagicSpec magic[] = {{.name = "a", .description = "b"}, {.name = "c", .description = "d"}};
  tables.magic = qrvtools::WriteMagicTable(magic);
  tables.magic[46 + 44] = static_cast<char>(tables.magic.size() & 0xFF);
  tables.magic[46 + 45] = static_cast<char>(tables.magic.size() >> 8);
  return qrvtools::JoinTables(tables);
}

void WriteDataTablesSeeds(const std::filesystem::path& folder) {
  qrvtools::WriteSeed(folder, "sample", qrvtools::JoinTables(qrvtools::SampleTables()));
  // 100 and 101 start at the same index slot when the largest key is 1000.
  qrvtools::WriteSeed(folder, "colliding-starts",
                      WithItems({{.key = 100, .name = "a", .description = "b"},
                                 {.key = 101, .name = "c", .description = "d"},
                                 {.key = 102, .category = 3, .name = "e", .description = "f"},
                                 {.key = 1000, .category = 17, .name = "g", .description = ""}}));
  qrvtools::WriteSeed(folder, "single-key-0",
                      WithItems({{.key = 0, .name = "zero", .description = "none"}}));
  qrvtools::WriteSeed(folder, "magic-text-past-the-end", MagicTextPastTheEnd());
  TableSet shortBattles = qrvtools::SampleTables();
  shortBattles.battles.resize(101);
  qrvtools::WriteSeed(folder, "battle-table-of-101-bytes", qrvtools::JoinTables(shortBattles));
}

}  // namespace

QRV_SEED_WRITER("data_tables", WriteDataTablesSeeds);
