// The map base's own parts. The map classes bring the real bodies; until then a map keeps no
// buffers and reads no files, so the scene shows nothing but still loads and runs its scripts.
#include "game/field/maps/map.h"

void Map::Init() {}

void Map::Load(const std::uint8_t*, const std::uint8_t*) {}
