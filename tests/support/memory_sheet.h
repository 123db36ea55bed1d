#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/dialog/sheet.h"

namespace qrvtest {

// In-memory controls of one page, built from its PageSpec.
class MemoryControls : public host::dialog::PageControls {
 public:
  explicit MemoryControls(const host::dialog::PageSpec& spec);

  bool Has(int id) const override;
  void SetChecked(int id, bool checked) override;
  bool IsChecked(int id) const override;
  void SetRange(int id, int minimum, int maximum) override;
  void SetPosition(int id, int position) override;
  int Position(int id) const override;
  int RangeMinimum(int id) const override;
  int RangeMaximum(int id) const override;
  void SetText(int id, const std::string& text) override;
  std::string Text(int id) const override;
  void SelectAllText(int id) override;
  void ClearChoices(int id) override;
  void AddChoice(int id, const std::string& text) override;
  int ChoiceCount(int id) const override;
  void SetSelection(int id, int index) override;
  int Selection(int id) const override;

  // Whether the edit box's whole text is selected (a later SetText clears it).
  bool AllTextSelected(int id) const;
  // The selected entry's text, "" for none.
  std::string SelectedChoice(int id) const;

 private:
  enum class Kind { kRadio, kCombo, kSlider, kSpin, kEdit, kButton };
  struct Control {
    Kind kind = Kind::kButton;
    int partner = 0;
    bool checked = false;
    int minimum = 0;
    int maximum = 100;
    int position = 0;
    std::string text;
    bool allSelected = false;
    std::vector<std::string> choices;
    int selection = -1;
  };
  static Control Made(Kind kind, int partner = 0) {
    Control control;
    control.kind = kind;
    control.partner = partner;
    return control;
  }
  Control* Find(int id, Kind kind);
  const Control* Find(int id, Kind kind) const;

  std::map<int, Control> controls_;
};

// A property sheet whose pages are MemoryControls, with the user's actions delivered as the
// GTK window delivers them: only a change made by the user sends an event.
class MemorySheet : public host::dialog::SheetFrontend {
 public:
  MemorySheet(const host::dialog::SheetSpec& spec, host::dialog::PageProc proc,
              host::dialog::SheetHooks hooks = {});

  host::dialog::Sheet& GetSheet() { return sheet_; }
  // Shows the first page.
  void Open() { sheet_.Start(); }
  // The controls of a created page, or nullptr.
  MemoryControls* Page(int page);
  int CurrentPage() const { return sheet_.CurrentPage(); }

  // On the current page:
  void ClickRadio(int id);
  void ClickButton(int id);
  void PickChoice(int id, int index);
  void MoveSlider(int id, int position);
  // One click on an arrow of a spin: +1 up, -1 down.
  void ClickArrow(int spinId, int step);
  void FocusEdit(int id);
  void TypeText(int id, const std::string& text);
  // The focused edit box loses the focus.
  void LeaveEdit();

  void SwitchPage(int page) { sheet_.ShowPage(page); }
  void Apply() { sheet_.Apply(); }
  void Ok() { sheet_.Ok(); }
  void Cancel() { sheet_.Cancel(); }
  bool IsClosed() const { return closed_; }
  int Result() const { return sheet_.Result(); }

  host::dialog::PageControls& CreatePage(int page) override;
  void CommitFocusedEdit() override;
  void Closed() override { closed_ = true; }

 private:
  void Send(const host::dialog::PageEvent& event);

  host::dialog::Sheet sheet_;
  std::vector<std::unique_ptr<MemoryControls>> pages_;
  int focusedEdit_ = 0;
  bool closed_ = false;
};

}  // namespace qrvtest
