// qrvmsgbox: shows one message box of the game as a GTK dialog and exits with the answer
// (host/message_box_helper.h).
#include <gtk/gtk.h>
#include <unistd.h>

#include <optional>

#include "host/dialog/gtk_message_box.h"
#include "host/message_box_helper.h"

int main(int argc, char** argv) {
  namespace helper = host::message_box_helper;
  if (argc != 5) return helper::kBadCommandLine;
  const std::optional<host::MessageIcon> icon = helper::IconFromWord(argv[1]);
  const std::optional<host::MessageButtons> buttons = helper::ButtonsFromWord(argv[2]);
  if (!icon || !buttons) return helper::kBadCommandLine;
  // No GTK options are taken from the command line: the caption and text are the game's.
  if (!gtk_init_check(nullptr, nullptr)) return helper::kNoDisplay;
  const std::optional<host::MessageAnswer> answer =
      host::dialog::ShowGtkMessageBox({argv[3], argv[4], *icon, *buttons});
  // GTK keeps its allocations to the end; the process ends here without running them down.
  _exit(answer ? helper::StatusOf(*answer) : helper::kNoDisplay);
}
