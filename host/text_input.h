#pragma once

#include "host/export.h"

namespace host {

// The input method's text entry, which a full-screen game switches off while it runs (window
// thread).
QRV_HOST_API bool IsTextInputOn();
QRV_HOST_API void SetTextInputOn(bool on);

}  // namespace host
