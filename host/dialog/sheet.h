#pragma once

#include <functional>
#include <vector>

#include "host/dialog/page_controls.h"
#include "host/dialog/sheet_spec.h"

namespace host::dialog {

// What a page procedure is told. `id` is the control's id, or the parameter of kQuerySiblings.
enum class PageEventKind {
  kInit,              // the page was just created; a negative answer ends the sheet with -1
  kClicked,           // a radio button or push button was clicked
  kSelectionChanged,  // the user picked a combo entry
  kEditFocusIn,
  kEditFocusOut,
  kSliderMoved,  // the user moved a slider
  kSpinMoved,    // the user clicked an arrow of a spin and its position changed
  kApply,        // Apply or OK; a non-zero answer means the page could not save
  kQuerySiblings,
};

struct PageEvent {
  PageEventKind kind;
  int id = 0;
};

class Sheet;

struct PageContext {
  Sheet& sheet;
  int page;
  PageControls& controls;
};

using PageProc = std::function<int(PageContext&, const PageEvent&)>;

struct SheetHooks {
  // Called once after an Apply or OK in which some page failed to save.
  std::function<void()> applyFailed;
};

// The toolkit side of a sheet: the GTK window, or the tests' in-memory controls.
class SheetFrontend {
 public:
  virtual ~SheetFrontend() = default;
  // Builds the controls of a page shown for the first time.
  virtual PageControls& CreatePage(int page) = 0;
  // Delivers kEditFocusOut for the edit box that has the focus, if any, so a typed number is
  // committed before Apply, OK or a page switch; the edit box is not committed again when it
  // later loses the focus.
  virtual void CommitFocusedEdit() {}
  virtual void ApplyEnabledChanged(bool /*enabled*/) {}
  virtual void Closed() {}
};

// The bookkeeping of a property sheet, shared by every frontend: pages are created when first
// shown, Apply and OK reach created pages only, and no event reaches a page once the sheet is
// closing.
class Sheet {
 public:
  static constexpr int kFailed = -1;
  static constexpr int kCancelled = 0;
  static constexpr int kOk = 1;

  Sheet(const SheetSpec& spec, PageProc proc, SheetHooks hooks, SheetFrontend& frontend);
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  const SheetSpec& Spec() const { return spec_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }

  // Shows page 0.
  void Start();
  // Switches to a page, creating it on its first show (kInit).
  void ShowPage(int page);
  int CurrentPage() const { return current_; }
  bool IsCreated(int page) const;

  // A user event of a created page's control; dropped once the sheet is closing.
  void Deliver(int page, const PageEvent& event);

  void Changed(int page);
  void Unchanged(int page);
  bool IsChanged(int page) const;
  // Some created page is changed.
  bool ApplyEnabled() const;

  // kApply to every created page in page order; false when some page failed.
  bool Apply();
  // Applies, then closes with kOk unless a page failed.
  void Ok();
  void Cancel();
  // kQuerySiblings to every created page in order until one answers non-zero; that answer.
  int QuerySiblings(int parameter);

  bool IsClosing() const { return closing_; }
  int Result() const { return result_; }

 private:
  struct Page {
    PageControls* controls = nullptr;
    bool changed = false;
  };

  int Send(int page, const PageEvent& event);
  void Close(int result);
  void NoteApplyEnabled();

  SheetSpec spec_;
  PageProc proc_;
  SheetHooks hooks_;
  SheetFrontend& frontend_;
  std::vector<Page> pages_;
  int current_ = -1;
  bool closing_ = false;
  int result_ = kCancelled;
  bool applyEnabled_ = false;
};

}  // namespace host::dialog
