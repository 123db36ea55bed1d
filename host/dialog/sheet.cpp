/*
 * Keeps track of which pages exist, which hold unsaved changes and how the sheet ended, while the
 * frontend builds the widgets and the page procedure answers events. Start shows page 0; user
 * events then come in through Deliver, and Apply and QuerySiblings go through the created pages in
 * order. A page procedure can call back into the sheet, so closing_ is tested again after calls
 * out.
 */
#include "host/dialog/sheet.h"

#include <utility>

namespace host::dialog {

Sheet::Sheet(const SheetSpec& spec, PageProc proc, SheetHooks hooks, SheetFrontend& frontend)
    : spec_(spec),
      proc_(std::move(proc)),
      hooks_(std::move(hooks)),
      frontend_(frontend),
      pages_(spec.pages.size()) {}

void Sheet::Start() {
  if (!pages_.empty()) ShowPage(0);
}

void Sheet::ShowPage(int page) {
  if (closing_ || page < 0 || page >= PageCount() || page == current_) return;
  if (current_ >= 0) frontend_.CommitFocusedEdit();
  // The commit can deliver kEditFocusOut, and a page procedure that cancels the sheet there must
  // not get a new page.
  if (closing_) return;
  current_ = page;
  if (pages_[page].controls != nullptr) return;
  pages_[page].controls = &frontend_.CreatePage(page);
  if (Send(page, {PageEventKind::kInit, 0}) < 0) Close(kFailed);
}

bool Sheet::IsCreated(int page) const {
  return page >= 0 && page < PageCount() && pages_[page].controls != nullptr;
}

void Sheet::Deliver(int page, const PageEvent& event) {
  if (closing_ || !IsCreated(page)) return;
  Send(page, event);
}

int Sheet::Send(int page, const PageEvent& event) {
  PageContext context{*this, page, *pages_[page].controls};
  return proc_(context, event);
}

void Sheet::Changed(int page) {
  if (page < 0 || page >= PageCount()) return;
  pages_[page].changed = true;
  NoteApplyEnabled();
}

void Sheet::Unchanged(int page) {
  if (page < 0 || page >= PageCount()) return;
  pages_[page].changed = false;
  NoteApplyEnabled();
}

bool Sheet::IsChanged(int page) const {
  return page >= 0 && page < PageCount() && pages_[page].changed;
}

bool Sheet::ApplyEnabled() const {
  for (const Page& page : pages_) {
    // Changed also accepts a page not created yet; Apply would skip it, so it does not count here.
    if (page.controls != nullptr && page.changed) return true;
  }
  return false;
}

void Sheet::NoteApplyEnabled() {
  const bool enabled = ApplyEnabled();
  // The frontend hears of transitions only: a second Changed on the same page makes no call.
  if (enabled == applyEnabled_) return;
  applyEnabled_ = enabled;
  frontend_.ApplyEnabledChanged(enabled);
}

bool Sheet::Apply() {
  if (closing_) return false;
  frontend_.CommitFocusedEdit();
  bool saved = true;
  for (int page = 0; page < PageCount() && !closing_; ++page) {
    if (!IsCreated(page)) continue;
    if (Send(page, {PageEventKind::kApply, 0}) != 0) {
      // Whatever the page did, its values are not stored yet.
      Changed(page);
      saved = false;
    }
  }
  if (!saved && hooks_.applyFailed) hooks_.applyFailed();
  return saved;
}

void Sheet::Ok() {
  if (closing_) return;
  if (Apply()) Close(kOk);
}

void Sheet::Cancel() {
  if (!closing_) Close(kCancelled);
}

int Sheet::QuerySiblings(int parameter) {
  for (int page = 0; page < PageCount() && !closing_; ++page) {
    if (!IsCreated(page)) continue;
    const int answer = Send(page, {PageEventKind::kQuerySiblings, parameter});
    if (answer != 0) return answer;
  }
  return 0;
}

void Sheet::Close(int result) {
  // Set before the frontend is told, so a Cancel or Deliver made from Closed() does nothing.
  closing_ = true;
  result_ = result;
  frontend_.Closed();
}

}  // namespace host::dialog
