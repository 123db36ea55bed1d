#pragma once

// Marks an entry point of a plug-in library: a C name, visible although the library is built
// with hidden visibility. The library's version script then keeps exactly these names.
#define QRV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
