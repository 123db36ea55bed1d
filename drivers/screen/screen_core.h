#pragma once

#include <type_traits>

#include "drivers/contracts/screen_entries.h"
#include "drivers/screen/pixel_layout.h"

// The screen library's routines, one function template per entry point on the pixel layout.
// Each build instantiates them for its own layout; the exported functions of a library only
// forward to them, and tests call them in-process (screen_core_rgb565, screen_core_rgb555).

namespace screen {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

#define QRV_SCREEN_ENTRY(name, result, parameters, arguments, bound) \
  template <class Layout>                                            \
  result name parameters;
#include "drivers/contracts/screen_entries.def"
#undef QRV_SCREEN_ENTRY

}  // namespace screen

// Instantiates entry point `name` for the build's layout; used inside namespace screen of the
// file that defines it.
#define QRV_SCREEN_INSTANTIATE(name) \
  template std::remove_pointer_t<::screen_fn::name> name<BuildLayout>;
