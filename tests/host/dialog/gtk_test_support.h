#pragma once

#include <gtk/gtk.h>

#include "host/dialog/gtk_sheet_testing.h"

namespace qrvtest {

// Gives a widget the focus (or takes it away) as the window system would.
inline void SendFocus(GtkWidget* widget, bool in) {
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.in = in;
  event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  gtk_widget_send_focus_change(widget, event);
  gdk_event_free(event);
}

// One step of a slider to the left or right, as the Left and Right keys move it.
inline void StepSlider(GtkWidget* scale, bool right) {
  g_signal_emit_by_name(scale, "move-slider", right ? GTK_SCROLL_STEP_RIGHT : GTK_SCROLL_STEP_LEFT);
}

inline void Pump() { host::dialog::testing::PumpEvents(); }

}  // namespace qrvtest
