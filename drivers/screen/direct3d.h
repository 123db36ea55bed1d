#pragma once

#include "drivers/screen/screen_record.h"

namespace screen {

// The 3-D device of the record, made at the end of InitScreen and released first by
// ExitScreen. There is no 3-D device yet: Setup3D leaves enable3D false.
template <class Layout>
void Setup3D(ScreenRecord* screen);
template <class Layout>
void Release3D(ScreenRecord* screen);

}  // namespace screen
