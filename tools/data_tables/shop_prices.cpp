/*
 * Patches prices into its own copy of a finished item table, by scanning the fixed-size records
 * and matching each key against a price list.
 */
#include "tools/data_tables/shop_prices.h"

#include <cstddef>
#include <utility>

namespace qrvtools {
namespace {

constexpr std::size_t kItemRecordSize = 34;
constexpr std::size_t kPriceAt = 8;

std::uint16_t U16At(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

}  // namespace

std::string WithItemPrices(std::string items, std::span<const ItemPrice> prices) {
  if (items.size() < 2) return items;
  const std::size_t count = U16At(items, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 2 + i * kItemRecordSize;
    // The count word alone is not enough to go by: a table cut to 50 bytes that claims 3 items has
    // room for one 34-byte record, and the scan stops there.
    if (at + kItemRecordSize > items.size()) break;
    for (const ItemPrice& p : prices) {
      if (U16At(items, at) != p.key) continue;
      items[at + kPriceAt] = static_cast<char>(p.price & 0xFF);
      items[at + kPriceAt + 1] = static_cast<char>(p.price >> 8);
    }
  }
  return items;
}

TableSet PricedSampleTables() {
  TableSet tables = SampleTables();
  tables.items = WithItemPrices(std::move(tables.items), kSampleShopPrices);
  return tables;
}

}  // namespace qrvtools
