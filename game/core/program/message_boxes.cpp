/*
 * Fills in a host message box that tags the text as GBK, so callers pass the game's raw bytes
 * without converting them.
 */
#include "game/core/program/message_boxes.h"

#include "game/core/base/constants.h"

host::MessageAnswer ShowGameMessage(std::string_view gbkText, host::MessageIcon icon,
                                    host::MessageButtons buttons) {
  host::MessageBox box;
  box.caption = kGameCaption;
  box.text = gbkText;
  box.encoding = host::TextEncoding::kGbk;
  box.icon = icon;
  box.buttons = buttons;
  return host::ShowMessageBox(box);
}
