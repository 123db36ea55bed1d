// Seeds of the shop_window fuzz target: the goods (u16 n, n bytes), Dalm and Turel (i32), the
// party (Who, Position, four 40-byte status records), the key script (u16 frames, 3 bytes a
// frame), the inventory counts (u16 n, n bytes) and the joined tables, with the shop's prices.
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/data/character_status.h"
#include "tools/data_tables/shop_prices.h"
#include "tools/data_tables/table_writers.h"
#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

// Keys and an end mark, as OpenShop writes them into the code.
std::string Goods(std::initializer_list<std::uint16_t> keys, bool ended = true) {
  std::string out;
  for (std::uint16_t key : keys) out += U16(key);
  return ended ? out + U16(0xFFFF) : out;
}

struct ShopInput {
  std::string goods = Goods({1, 7, 10, 4, 20});
  std::int32_t dalm = 1000;
  std::int32_t turel = 0;
  std::uint8_t who[4] = {0, 1, 2, 0x80};
  std::uint8_t position[4] = {1, 3, 5, 7};
  CharacterStatus status[4] = {};
  std::string keys;
  // Counts for the sample's item records: herb, tonic, key, tent, map, charm, sword, axe, mail.
  std::string counts = std::string{3, 0, 0, 0, 0, 0, 1, 0, 1};
  qrvtools::TableSet tables = qrvtools::PricedSampleTables();

  std::string Bytes() const {
    std::string out = U16(static_cast<std::uint32_t>(goods.size())) + goods;
    out += I32(dalm) + I32(turel);
    out.append(reinterpret_cast<const char*>(who), 4);
    out.append(reinterpret_cast<const char*>(position), 4);
    for (const CharacterStatus& s : status) {
      std::uint8_t bytes[kCharacterStatusSize];
      WriteCharacterStatus(bytes, s);
      out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    out += U16(static_cast<std::uint32_t>(keys.size() / 3)) + keys;
    out += U16(static_cast<std::uint32_t>(counts.size())) + counts;
    return out + qrvtools::JoinTables(tables);
  }
};

ShopInput ShopParty() {
  ShopInput input;
  for (int slot = 0; slot < 3; ++slot) {
    CharacterStatus& s = input.status[slot];
    s = qrvtools::EmptyStatus();
    s.Level = 5;
    s.MaxHP = 60;
    s.HP = 40;
  }
  return input;
}

void WriteShopWindowSeeds(const std::filesystem::path& folder) {
  using qrvtools::WriteSeed;
  // Buy two herbs; open the first group of the sell list, sell a herb; leave.
  ShopInput trade = ShopParty();
  trade.keys = Keys({5, 5, 4, 5, 10, 2, 5, 5, 2, 5, 5, 10, 10});
  WriteSeed(folder, "buy-sell-leave", trade.Bytes());

  // Exchange with and without the second currency, then the equipment mode and back.
  ShopInput exchange = ShopParty();
  exchange.turel = 7;
  exchange.keys = Keys({2, 2, 2, 5, 5, 1, 5, 5, 2, 5, 10, 10});
  WriteSeed(folder, "exchange-equip", exchange.Bytes());

  // No money and a full bag: every good greyed, the notices.
  ShopInput poor = ShopParty();
  poor.dalm = 0;
  poor.counts = std::string(9, '\x0A');
  poor.keys = Keys({5, 5, 5, 2, 5, 5, 10, 10});
  WriteSeed(folder, "poor-and-full", poor.Bytes());

  // The tent costs nothing: the count goes up to the room.
  ShopInput gratis = ShopParty();
  gratis.goods = Goods({4});
  gratis.keys = Keys({5, 5, 2, 5, 5, 2, 5, 10, 10});
  WriteSeed(folder, "price-zero", gratis.Bytes());

  // Goods without an end mark inside the input, an odd byte, keys the table lacks.
  ShopInput open = ShopParty();
  open.goods = Goods({7, 1, 0xFFFE, 10}, false) + std::string(1, '\x14');
  open.keys = Keys({5, 2, 2, 5, 5, 10, 10});
  WriteSeed(folder, "goods-without-end", open.Bytes());

  // A long list with the scroll bar; money near the cap.
  ShopInput many = ShopParty();
  many.goods.clear();
  for (int k = 0; k < 40; ++k) many.goods += U16(k % 2 == 0 ? 1 : 20);
  many.goods += U16(0xFFFF);
  many.dalm = 999'990;
  many.turel = 100'000;
  many.keys = Keys({5, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 5, 4, 4, 5, 10, 2, 2, 2, 5, 10});
  WriteSeed(folder, "many-goods", many.Bytes());

  // Modes toggled past the queue's fifteen events, nothing read.
  ShopInput toggles = ShopParty();
  for (int n = 0; n < 12; ++n) toggles.keys += Keys({5, 10, 2, 5, 10, 1});
  WriteSeed(folder, "queue-overflow", toggles.Bytes());

  // The pointer over the mode rows, the goods and the count window; clicks and its cancel.
  ShopInput pointer = ShopParty();
  for (int row = 0; row < 4; ++row) {
    const auto y = static_cast<std::uint8_t>((32 + 16 + 32 * row + 30) / 2);
    pointer.keys += Key(0, true, 60, y) + Key(6, true, 60, y);
    pointer.keys += Key(0, true, 110, 40) + Key(6, true, 110, 40);
    pointer.keys += Key(0, true, 150, 150) + Key(6, true, 150, 150);
  }
  pointer.keys += Key(11, true, 120, 120);
  WriteSeed(folder, "pointer", pointer.Bytes());

  // No members and no items.
  ShopInput empty = ShopParty();
  for (std::uint8_t& who : empty.who) who = 0x80;
  empty.counts.clear();
  empty.goods = Goods({});
  empty.keys = Keys({5, 5, 2, 5, 5, 2, 5, 5, 10, 10});
  WriteSeed(folder, "empty", empty.Bytes());
}

}  // namespace

QRV_SEED_WRITER("shop_window", WriteShopWindowSeeds);
