#include "game/menus/shop/shop_window.h"

#include "game/field/commands/shop_event_queue.h"

bool OpenShopWindow(ShopEventQueue&, const std::uint8_t*) { return false; }
