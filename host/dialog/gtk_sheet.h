#pragma once

#include <memory>
#include <vector>

#include "host/dialog/sheet.h"

// GTK's own opaque type, so this header does not pull in <gtk/gtk.h>.
typedef struct _GtkWidget GtkWidget;

namespace host::dialog {

// Starts GTK; false when no display can be opened. Installs the GTK message box presenter.
bool Init(int& argc, char**& argv);

// Shows the sheet from its first page until OK, Cancel or a failed page ends it; its result
// (-1 failed, 0 cancelled, 1 OK).
int RunPropertySheet(const SheetSpec& spec, PageProc proc, SheetHooks hooks);

class GtkPageControls;

// A property sheet as a GTK dialog: a notebook of the pages, OK, Cancel and Apply. The
// bookkeeping is Sheet's; this object builds the widgets and turns user input into page
// events.
class GtkSheet : public SheetFrontend {
 public:
  GtkSheet(const SheetSpec& spec, PageProc proc, SheetHooks hooks);
  ~GtkSheet() override;
  GtkSheet(const GtkSheet&) = delete;
  GtkSheet& operator=(const GtkSheet&) = delete;

  // Shows the dialog and its first page.
  void Show();
  // Runs the GTK main loop until the sheet closes.
  int Run();
  Sheet& GetSheet() { return sheet_; }
  bool IsClosed() const { return closed_; }

  PageControls& CreatePage(int page) override;
  void CommitFocusedEdit() override;
  void ApplyEnabledChanged(bool enabled) override;
  void Closed() override;

  // For the event handlers and tests.
  GtkWidget* Dialog() const { return dialog_; }
  GtkWidget* Notebook() const { return notebook_; }
  GtkWidget* OkButton() const { return ok_; }
  GtkWidget* CancelButton() const { return cancel_; }
  GtkWidget* ApplyButton() const { return apply_; }
  GtkPageControls* Page(int page) const;
  int PageOf(const GtkPageControls* controls) const;
  void NoteEditFocusIn(GtkPageControls* controls, int id);
  // Delivers kEditFocusOut unless the edit box was committed already.
  void NoteEditFocusOut(GtkPageControls* controls, int id);
  void OnResponse(int response);
  void OnSwitchPage(int page);

 private:
  Sheet sheet_;
  GtkWidget* dialog_ = nullptr;
  GtkWidget* notebook_ = nullptr;
  GtkWidget* ok_ = nullptr;
  GtkWidget* cancel_ = nullptr;
  GtkWidget* apply_ = nullptr;
  std::vector<GtkWidget*> pageBoxes_;
  std::vector<std::unique_ptr<GtkPageControls>> pages_;
  GtkPageControls* focusedPage_ = nullptr;
  int focusedEdit_ = 0;
  bool started_ = false;
  bool closed_ = false;
};

}  // namespace host::dialog
