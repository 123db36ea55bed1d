// The entry point of DLL/Plugra.so.
#include <type_traits>

#include "drivers/contracts/plugin_export.h"
#include "drivers/scriptext/extension.h"

QRV_PLUGIN_EXPORT const ExtHandler* Initialize(const std::uint32_t** colourTableOut) {
  return plugra::Initialize(colourTableOut);
}

// Fails the build if the exported signature drifts from the function type that the contract header
// declares.
static_assert(std::is_same_v<decltype(&Initialize), ext_fn::Initialize>);
