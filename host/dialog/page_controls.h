#pragma once

#include <string>

namespace host::dialog {

// The controls of one created page, by id. None of these calls sends a page event: only user
// input does, so loading a page never marks it changed. A call on an id the page lacks, or of
// the wrong kind, does nothing (and a query answers 0, false, "" or -1).
class PageControls {
 public:
  virtual ~PageControls() = default;

  virtual bool Has(int id) const = 0;

  // Radio buttons: checking one of a pair unchecks its partner, unchecking one checks its
  // partner, so a pair always has exactly one checked.
  virtual void SetChecked(int id, bool checked) = 0;
  virtual bool IsChecked(int id) const = 0;

  // Sliders and spins: a range, and a position kept inside it.
  virtual void SetRange(int id, int minimum, int maximum) = 0;
  virtual void SetPosition(int id, int position) = 0;
  virtual int Position(int id) const = 0;
  virtual int RangeMinimum(int id) const = 0;
  virtual int RangeMaximum(int id) const = 0;

  // Edit boxes; texts are GBK.
  virtual void SetText(int id, const std::string& text) = 0;
  virtual std::string Text(int id) const = 0;
  virtual void SelectAllText(int id) = 0;

  // Combo boxes; a selection of -1 is none.
  virtual void ClearChoices(int id) = 0;
  virtual void AddChoice(int id, const std::string& text) = 0;
  virtual int ChoiceCount(int id) const = 0;
  virtual void SetSelection(int id, int index) = 0;
  virtual int Selection(int id) const = 0;
};

}  // namespace host::dialog
