#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tools/data_tables/table_writers.h"

// Prices for the shop's tests, fuzz seeds and benchmark: the sample item table sells nothing
// (every price word is 0), so the shop's fixtures put these on it. The tent keeps price 0.
namespace qrvtools {

struct ItemPrice {
  std::uint16_t key;
  std::uint16_t price;
};

inline constexpr ItemPrice kSampleShopPrices[] = {{1, 8},   {3, 30},   {2, 0},     {4, 0},
                                                  {5, 50},  {6, 25},   {10, 120},  {11, 200},
                                                  {20, 90}, {30, 300}, {300, 1000}};

// `items` (an item table) with the price word of every listed key set; keys not in the table and
// a table cut short are left as they are.
std::string WithItemPrices(std::string items, std::span<const ItemPrice> prices);

// SampleTables() with kSampleShopPrices.
TableSet PricedSampleTables();

}  // namespace qrvtools
