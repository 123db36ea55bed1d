#pragma once

#include <string_view>

#include "host/message_box.h"

// A start-up or device message box: the game's caption, no owner window, GBK text.
host::MessageAnswer ShowGameMessage(std::string_view gbkText, host::MessageIcon icon,
                                    host::MessageButtons buttons);
