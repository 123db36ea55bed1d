/*
 * Drives a two-page GTK settings sheet through its real widgets and checks which page events reach
 * the handler, in what order and with what effect on the sheet. The fixture builds and shows a
 * sheet whose handler logs each event and fills the first page's controls on kInit. Tests find
 * widgets by page and control id, act on them, let GTK work through its pending events with Pump,
 * and compare the log. Taking the log also empties it, so each check sees only what happened since
 * the last one.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/dialog/gtk_sheet.h"
#include "host/dialog/gtk_sheet_testing.h"
#include "tests/host/dialog/gtk_test_support.h"

namespace {

using host::dialog::GtkSheet;
using host::dialog::PageContext;
using host::dialog::PageEvent;
using host::dialog::PageEventKind;
using host::dialog::testing::ControlWidget;
using host::dialog::testing::SpinDownArrow;
using qrvtest::Pump;

// One logged event. The id is 0 for events about a whole page, such as kInit and kApply. The
// defaulted comparison lets whole lists be compared in order.
struct Record {
  int page;
  PageEventKind kind;
  int id;
  bool operator==(const Record&) const = default;
};

// The ampersand marks the mnemonic letter; TextsReachGtkInUtf8 expects GTK to be given an
// underscore in its place.
constexpr char kDefaultsText[] = "\xb1\xea\xd7\xbc\xc9\xe8\xb6\xa8(&R)";  // GBK

// Tests refer to controls by these ids. In the slider group 30 is the slider, 31 the entry and 32
// the arrow pair. The second page has only the radio pair 50 and 51.
host::dialog::SheetSpec Spec() {
  return {"\xc9\xe8\xb6\xa8 caption",  // "设定 caption"
          {{"\xcf\xd4\xca\xbe",        // "显示"
            {host::dialog::RadioPair{"group", 10, "\xbf\xaa\xc6\xf4", 11, "\xb9\xd8\xb1\xd5"},
             host::dialog::ComboBox{"combo", 20}, host::dialog::SliderTrio{"slider", 30, 31, 32},
             host::dialog::PushButton{40, kDefaultsText}}},
           {"two", {host::dialog::RadioPair{"other", 50, "on", 51, "off"}}}}};
}

// Records every event; kInit sets every control from code, which must send nothing.
class SheetFixture : public ::testing::Test {
 protected:
  // CancelEscapeAndClosingTheWindowApplyNothing also calls this by hand for a new sheet. It leaves
  // the log alone, so events left from an earlier sheet stay until taken.
  void SetUp() override {
    sheet_ = std::make_unique<GtkSheet>(
        Spec(),
        [this](PageContext& context, const PageEvent& event) {
          // Logging comes before any reaction, so the log keeps the order in which events arrived.
          records_.push_back({context.page, event.kind, event.id});
          // The second page sends kInit too but has none of these controls, hence the page check.
          if (event.kind == PageEventKind::kInit && context.page == 0) {
            auto& c = context.controls;
            // Checking 11 and then 10 leaves 10 checked, so a later click on 11 is a real change.
            c.SetChecked(11, true);
            c.SetChecked(10, true);
            c.ClearChoices(20);
            c.AddChoice(20, "a");
            c.AddChoice(20, "\xce\xde");
            c.SetSelection(20, 1);
            c.SetRange(30, 0, 8);
            c.SetRange(32, 0, 8);
            // Position 4 in a range of 0 to 8 leaves room to move either way.
            c.SetPosition(30, 4);
            c.SetPosition(32, 4);
            c.SetText(31, "4");
          }
          // These two lines drive the Apply button: a click marks the page changed and an apply
          // clears the mark.
          if (event.kind == PageEventKind::kClicked) context.sheet.Changed(context.page);
          if (event.kind == PageEventKind::kApply) context.sheet.Unchanged(context.page);
          return 0;
        },
        host::dialog::SheetHooks{});
    sheet_->Show();
    Pump();
  }
  // The sheet must go while the log still exists. Members are destroyed in reverse order, so
  // records_ would otherwise go before the sheet whose handler writes to it.
  void TearDown() override {
    sheet_.reset();
    Pump();
  }

  std::vector<Record> Take() { return std::exchange(records_, {}); }
  // Gives null for a control on a page that has not been shown yet, as APageIsBuiltWhenFirstShown
  // checks.
  GtkWidget* Widget(int id, int page = 0) { return ControlWidget(*sheet_, page, id); }
  host::dialog::PageControls& Controls() { return host::dialog::testing::Controls(*sheet_, 0); }

  std::unique_ptr<GtkSheet> sheet_;
  std::vector<Record> records_;
};

TEST_F(SheetFixture, CodeChangesSendNothingAndEachUserActionSendsItsEvent) {
  // A single kInit proves that none of the handler's own calls on the controls came back as an
  // event.
  EXPECT_EQ(Take(), (std::vector<Record>{{0, PageEventKind::kInit, 0}}));
  EXPECT_FALSE(gtk_widget_get_sensitive(sheet_->ApplyButton()));

  struct Action {
    const char* name;
    std::function<void()> act;
    std::vector<Record> events;
  };
  // The actions run in order on one sheet, each starting from the state the last one left. The
  // combo starts at entry 1, so choosing 0 is a change. Both arrows report the same id, 32.
  const std::vector<Action> actions = {
      {"radio",
       [&] { gtk_button_clicked(GTK_BUTTON(Widget(11))); },
       {{0, PageEventKind::kClicked, 11}}},
      {"combo",
       [&] { gtk_combo_box_set_active(GTK_COMBO_BOX(Widget(20)), 0); },
       {{0, PageEventKind::kSelectionChanged, 20}}},
      {"slider",
       [&] { qrvtest::StepSlider(Widget(30), false); },
       {{0, PageEventKind::kSliderMoved, 30}}},
      {"arrow up",
       [&] { gtk_button_clicked(GTK_BUTTON(Widget(32))); },
       {{0, PageEventKind::kSpinMoved, 32}}},
      {"arrow down",
       [&] { gtk_button_clicked(GTK_BUTTON(SpinDownArrow(*sheet_, 0, 32))); },
       {{0, PageEventKind::kSpinMoved, 32}}},
      {"focus in",
       [&] { qrvtest::SendFocus(Widget(31), true); },
       {{0, PageEventKind::kEditFocusIn, 31}}},
      {"focus out",
       [&] { qrvtest::SendFocus(Widget(31), false); },
       {{0, PageEventKind::kEditFocusOut, 31}}},
      {"button",
       [&] { gtk_button_clicked(GTK_BUTTON(Widget(40))); },
       {{0, PageEventKind::kClicked, 40}}},
  };
  for (const Action& action : actions) {
    action.act();
    Pump();
    EXPECT_EQ(Take(), action.events) << action.name;
  }
}

TEST_F(SheetFixture, PositionsFollowTheUserAndArrowsStopAtTheEnds) {
  Take();
  host::dialog::PageControls& c = Controls();
  EXPECT_EQ(c.Position(30), 4);
  qrvtest::StepSlider(Widget(30), false);
  EXPECT_EQ(c.Position(30), 3);
  c.SetPosition(32, 8);
  gtk_button_clicked(GTK_BUTTON(Widget(32)));
  EXPECT_EQ(c.Position(32), 8);
  gtk_button_clicked(GTK_BUTTON(SpinDownArrow(*sheet_, 0, 32)));
  EXPECT_EQ(c.Position(32), 7);
  c.SetPosition(32, 0);
  gtk_button_clicked(GTK_BUTTON(SpinDownArrow(*sheet_, 0, 32)));
  EXPECT_EQ(c.Position(32), 0);
  // Only two of the steps send an event. Arrows pressed at 8 and at 0 move nothing and stay
  // silent, and so do the SetPosition calls.
  EXPECT_EQ(Take(), (std::vector<Record>{{0, PageEventKind::kSliderMoved, 30},
                                         {0, PageEventKind::kSpinMoved, 32}}));
  EXPECT_EQ(c.Selection(20), 1);
  EXPECT_EQ(c.ChoiceCount(20), 2);
  EXPECT_EQ(c.Text(31), "4");
}

TEST_F(SheetFixture, ARadioPairAlwaysHasOneButtonChecked) {
  host::dialog::PageControls& c = Controls();
  // Unchecking one button must check its partner, so {10, false} leaves 11 checked. The list also
  // repeats a state already set, as {11, true} does twice.
  const std::vector<std::pair<int, bool>> calls = {{10, false}, {11, false}, {10, true},
                                                   {11, true},  {11, true},  {10, false}};
  for (const auto& [id, checked] : calls) {
    c.SetChecked(id, checked);
    EXPECT_NE(c.IsChecked(10), c.IsChecked(11)) << id << " " << checked;
    EXPECT_EQ(c.IsChecked(id), checked);
  }
  EXPECT_EQ(Take(), (std::vector<Record>{{0, PageEventKind::kInit, 0}}));
}

TEST_F(SheetFixture, EnterInAnEntryCommitsItThenAppliesAndCloses) {
  // Showing the second page builds it, so it will receive kApply as well. Take then drops the
  // kInit events this caused.
  gtk_notebook_set_current_page(GTK_NOTEBOOK(sheet_->Notebook()), 1);
  gtk_notebook_set_current_page(GTK_NOTEBOOK(sheet_->Notebook()), 0);
  Pump();
  Take();
  qrvtest::SendFocus(Widget(31), true);
  gtk_entry_set_text(GTK_ENTRY(Widget(31)), "7");
  gtk_widget_activate(Widget(31));
  Pump();
  // The focus-out event must come before kApply, so that the entry's new text is committed by the
  // time the pages apply. The second page gets kApply although nothing on it changed.
  EXPECT_EQ(Take(), (std::vector<Record>{{0, PageEventKind::kEditFocusIn, 31},
                                         {0, PageEventKind::kEditFocusOut, 31},
                                         {0, PageEventKind::kApply, 0},
                                         {1, PageEventKind::kApply, 0}}));
  EXPECT_TRUE(sheet_->IsClosed());
  EXPECT_EQ(sheet_->GetSheet().Result(), 1);
  EXPECT_FALSE(gtk_widget_get_visible(sheet_->Dialog()));
}

TEST_F(SheetFixture, AnEntryLeftByClickingApplyIsCommittedOnce) {
  Take();
  qrvtest::SendFocus(Widget(31), true);
  qrvtest::SendFocus(Widget(31), false);  // the click takes the focus
  // Button 10 is already checked, yet the click still sends kClicked; the handler then marks the
  // page changed, which enables Apply.
  gtk_button_clicked(GTK_BUTTON(Widget(10)));
  gtk_button_clicked(GTK_BUTTON(sheet_->ApplyButton()));
  Pump();
  // Focus-out appears once: the entry has already lost the focus, so Apply has nothing left to
  // commit. The second page was never shown and gets no kApply.
  EXPECT_EQ(Take(), (std::vector<Record>{{0, PageEventKind::kEditFocusIn, 31},
                                         {0, PageEventKind::kEditFocusOut, 31},
                                         {0, PageEventKind::kClicked, 10},
                                         {0, PageEventKind::kApply, 0}}));
  EXPECT_FALSE(sheet_->IsClosed());
}

TEST_F(SheetFixture, ApplyFollowsChangedAndUnchanged) {
  EXPECT_FALSE(gtk_widget_get_sensitive(sheet_->ApplyButton()));
  sheet_->GetSheet().Changed(0);
  EXPECT_TRUE(gtk_widget_get_sensitive(sheet_->ApplyButton()));
  sheet_->GetSheet().Unchanged(0);
  EXPECT_FALSE(gtk_widget_get_sensitive(sheet_->ApplyButton()));
}

TEST_F(SheetFixture, CancelEscapeAndClosingTheWindowApplyNothing) {
  const std::vector<std::pair<const char*, std::function<void(GtkSheet&)>>> ways = {
      {"cancel", [](GtkSheet& s) { gtk_button_clicked(GTK_BUTTON(s.CancelButton())); }},
      {"escape", [](GtkSheet& s) { g_signal_emit_by_name(s.Dialog(), "close"); }},
      {"close", [](GtkSheet& s) { gtk_window_close(GTK_WINDOW(s.Dialog())); }},
  };
  for (const auto& [name, way] : ways) {
    // Each way of closing needs its own open sheet. This replaces the previous one, including the
    // sheet gtest's own SetUp made for the first round.
    SetUp();
    // Leaves a change pending, so a wrong apply on closing would have something to send.
    gtk_button_clicked(GTK_BUTTON(Widget(11)));
    way(*sheet_);
    Pump();
    EXPECT_TRUE(sheet_->IsClosed()) << name;
    EXPECT_EQ(sheet_->GetSheet().Result(), 0) << name;
    for (const Record& record : Take()) EXPECT_NE(record.kind, PageEventKind::kApply) << name;
  }
}

TEST_F(SheetFixture, TextsReachGtkInUtf8) {
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(sheet_->Dialog())), "设定 caption");
  GtkNotebook* notebook = GTK_NOTEBOOK(sheet_->Notebook());
  EXPECT_STREQ(gtk_notebook_get_tab_label_text(notebook, gtk_notebook_get_nth_page(notebook, 0)),
               "显示");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Widget(10))), "开启");
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Widget(11))), "关闭");
  GtkWidget* defaults = Widget(40);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(defaults)), "标准设定(_R)");
  // The button's child label shows the text without the underscore and holds the mnemonic key.
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(defaults));
  ASSERT_TRUE(GTK_IS_LABEL(label));
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "标准设定(R)");
  EXPECT_EQ(gtk_label_get_mnemonic_keyval(GTK_LABEL(label)), static_cast<guint>(GDK_KEY_r));
  GdkPixbuf* icon = gtk_window_get_icon(GTK_WINDOW(sheet_->Dialog()));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(icon), 32);
  // The entry must hold UTF-8, while reading it back through the controls must return the original
  // GBK bytes.
  Controls().SetText(31, "\xce\xde");
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(Widget(31))), "无");
  EXPECT_EQ(Controls().Text(31), "\xce\xde");
}

TEST_F(SheetFixture, APageIsBuiltWhenFirstShown) {
  GtkWidget* box = host::dialog::testing::PageBox(*sheet_, 1);
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  // GTK returns an empty child list as null, so the page's box exists but holds nothing before its
  // first showing.
  EXPECT_EQ(children, nullptr);
  g_list_free(children);
  EXPECT_EQ(Widget(50, 1), nullptr);
  Take();
  gtk_notebook_set_current_page(GTK_NOTEBOOK(sheet_->Notebook()), 1);
  Pump();
  EXPECT_NE(Widget(50, 1), nullptr);
  gtk_notebook_set_current_page(GTK_NOTEBOOK(sheet_->Notebook()), 0);
  gtk_notebook_set_current_page(GTK_NOTEBOOK(sheet_->Notebook()), 1);
  // Leaving the page and coming back must not build it again, so kInit appears once for two
  // showings.
  EXPECT_EQ(Take(), (std::vector<Record>{{1, PageEventKind::kInit, 0}}));
}

}  // namespace
