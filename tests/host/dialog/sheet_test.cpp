/*
 * Drives a two-page settings sheet in memory and checks which events reach the page procedure, in
 * what order, and what state the sheet ends in. Each sheet test builds a MemorySheet from TwoPages
 * and a Recorder's procedure, opens it, acts on it, then compares the recorded events with the
 * expected list. The recorder's answers are plain arrays that a test may change between actions to
 * make a page fail or reply. The last test stands apart: it checks the conversion of mnemonic text
 * for GTK.
 */
#include "host/dialog/sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dialog/mnemonic.h"
#include "tests/support/memory_sheet.h"

namespace {

using host::dialog::PageContext;
using host::dialog::PageEvent;
using host::dialog::PageEventKind;

struct Record {
  int page;
  PageEventKind kind;
  int id;
  // The defaulted comparison covers page, kind and id, so a whole event list can be checked with
  // one vector comparison, order included.
  bool operator==(const Record&) const = default;
};

// Page 0 holds radio buttons 10 and 11 and push button 12; page 1 holds combo box 20. The tests
// use these ids directly, so a change here must be carried into them.
host::dialog::SheetSpec TwoPages() {
  return {"caption",
          {{"one",
            {host::dialog::RadioPair{"g", 10, "a", 11, "b"}, host::dialog::PushButton{12, "&x"}}},
           {"two", {host::dialog::ComboBox{"c", 20}}}}};
}

// Records every event; answers from per-page settings.
class Recorder {
 public:
  // The three answer arrays are indexed by page and read when an event arrives, so a test can set
  // them after the sheet is built. The tests use 0 for success and -1 for failure of init and
  // apply.
  int initAnswer[2] = {0, 0};
  int applyAnswer[2] = {0, 0};
  int queryAnswer[2] = {0, 0};
  std::vector<Record> records;

  // The returned procedure captures this, so the recorder must outlive the sheet; the tests
  // declare it first and it is destroyed last.
  host::dialog::PageProc Proc() {
    return [this](PageContext& context, const PageEvent& event) {
      // Recording comes before the switch, so events that fall to the default answer are logged
      // too.
      records.push_back({context.page, event.kind, event.id});
      switch (event.kind) {
        case PageEventKind::kInit:
          return initAnswer[context.page];
        case PageEventKind::kApply:
          // The change mark is cleared even when the answer is a failure. A page still marked
          // after a failed apply was therefore marked again by the sheet, not left over.
          context.sheet.Unchanged(context.page);
          return applyAnswer[context.page];
        case PageEventKind::kQuerySiblings:
          return queryAnswer[context.page];
        case PageEventKind::kClicked:
        case PageEventKind::kSelectionChanged:
          context.sheet.Changed(context.page);
          return 1;
        default:
          return 0;
      }
    };
  }
  std::vector<Record> Of(PageEventKind kind) const {
    std::vector<Record> found;
    for (const Record& record : records) {
      if (record.kind == kind) found.push_back(record);
    }
    return found;
  }
};

TEST(Sheet, CreatesEachPageOnItsFirstShow) {
  Recorder recorder;
  qrvtest::MemorySheet sheet(TwoPages(), recorder.Proc());
  sheet.Open();
  EXPECT_EQ(recorder.records, (std::vector<Record>{{0, PageEventKind::kInit, 0}}));
  EXPECT_EQ(sheet.Page(1), nullptr);
  // Page 1 is shown twice with page 0 in between; the single init expected for it shows that a
  // return does not create it again.
  sheet.SwitchPage(1);
  sheet.SwitchPage(0);
  sheet.SwitchPage(1);
  EXPECT_EQ(recorder.Of(PageEventKind::kInit),
            (std::vector<Record>{{0, PageEventKind::kInit, 0}, {1, PageEventKind::kInit, 0}}));
}

TEST(Sheet, ApplyAndOkReachCreatedPagesInOrder) {
  Recorder recorder;
  qrvtest::MemorySheet sheet(TwoPages(), recorder.Proc());
  sheet.Open();
  sheet.Apply();
  // Page 1 has not been shown yet, so it does not exist and gets no apply event.
  EXPECT_EQ(recorder.Of(PageEventKind::kApply),
            (std::vector<Record>{{0, PageEventKind::kApply, 0}}));
  sheet.SwitchPage(1);
  recorder.records.clear();
  EXPECT_FALSE(sheet.GetSheet().ApplyEnabled());
  sheet.Ok();  // applies even though nothing changed
  EXPECT_EQ(recorder.Of(PageEventKind::kApply),
            (std::vector<Record>{{0, PageEventKind::kApply, 0}, {1, PageEventKind::kApply, 0}}));
  EXPECT_TRUE(sheet.IsClosed());
  EXPECT_EQ(sheet.Result(), 1);
}

TEST(Sheet, QuerySiblingsStopsAtTheFirstNonZeroAnswer) {
  Recorder recorder;
  qrvtest::MemorySheet sheet(TwoPages(), recorder.Proc());
  sheet.Open();
  sheet.SwitchPage(1);
  recorder.records.clear();
  EXPECT_EQ(sheet.GetSheet().QuerySiblings(5), 0);
  EXPECT_EQ(recorder.records, (std::vector<Record>{{0, PageEventKind::kQuerySiblings, 5},
                                                   {1, PageEventKind::kQuerySiblings, 5}}));
  recorder.records.clear();
  // Page 0 now answers 7, which ends the query before page 1 is asked and becomes the result. With
  // both answers 0, above, the query ran through both pages.
  recorder.queryAnswer[0] = 7;
  EXPECT_EQ(sheet.GetSheet().QuerySiblings(1), 7);
  EXPECT_EQ(recorder.records, (std::vector<Record>{{0, PageEventKind::kQuerySiblings, 1}}));
}

TEST(Sheet, ApplyIsEnabledWhileSomeCreatedPageIsChanged) {
  Recorder recorder;
  qrvtest::MemorySheet sheet(TwoPages(), recorder.Proc());
  sheet.Open();
  EXPECT_FALSE(sheet.GetSheet().ApplyEnabled());
  // The click reaches the recorder as kClicked, and its handler marks page 0 as changed.
  sheet.ClickRadio(11);
  EXPECT_TRUE(sheet.GetSheet().ApplyEnabled());
  sheet.SwitchPage(1);
  sheet.PickChoice(20, 0);  // no entries: nothing is picked, nothing changes
  sheet.GetSheet().Changed(1);
  // Page 1 is still marked, so clearing page 0 must leave Apply enabled; it goes off with the last
  // mark.
  sheet.GetSheet().Unchanged(0);
  EXPECT_TRUE(sheet.GetSheet().ApplyEnabled());
  sheet.GetSheet().Unchanged(1);
  EXPECT_FALSE(sheet.GetSheet().ApplyEnabled());
  sheet.GetSheet().Changed(0);
  sheet.Apply();
  EXPECT_FALSE(sheet.GetSheet().ApplyEnabled());
}

TEST(Sheet, AFailedApplyKeepsThePageChangedAndTheSheetOpen) {
  Recorder recorder;
  int failures = 0;
  // The third argument holds a callback that counts failed applies.
  qrvtest::MemorySheet sheet(TwoPages(), recorder.Proc(), {[&] { ++failures; }});
  sheet.Open();
  sheet.SwitchPage(1);
  recorder.applyAnswer[0] = -1;
  sheet.Ok();
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(sheet.IsClosed());
  EXPECT_TRUE(sheet.GetSheet().IsChanged(0));
  EXPECT_FALSE(sheet.GetSheet().IsChanged(1));
  EXPECT_TRUE(sheet.GetSheet().ApplyEnabled());
  // With page 0 now succeeding, the second Ok closes the sheet and the failure count stays at 1.
  recorder.applyAnswer[0] = 0;
  sheet.Ok();
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(sheet.IsClosed());
}

TEST(Sheet, AFailedInitEndsTheSheetWithoutApplying) {
  // Page 0 fails inside Open; page 1 fails later, when SwitchPage first creates it.
  for (int failing : {0, 1}) {
    Recorder recorder;
    recorder.initAnswer[failing] = -1;
    qrvtest::MemorySheet sheet(TwoPages(), recorder.Proc());
    sheet.Open();
    if (failing == 1) {
      // Page 0 gets a pending change first, so the test also shows that a failed init does not
      // apply it.
      sheet.ClickRadio(11);
      sheet.SwitchPage(1);
    }
    EXPECT_TRUE(sheet.IsClosed()) << failing;
    EXPECT_EQ(sheet.Result(), -1) << failing;
    // Input after the end must add no events, so the count is taken before Ok, the click and the
    // page switch.
    const std::size_t seen = recorder.records.size();
    sheet.Ok();
    sheet.ClickRadio(10);
    sheet.SwitchPage(0);
    EXPECT_EQ(recorder.records.size(), seen) << failing;
    EXPECT_TRUE(recorder.Of(PageEventKind::kApply).empty()) << failing;
  }
}

TEST(Sheet, CancelClosesWithoutApplying) {
  Recorder recorder;
  qrvtest::MemorySheet sheet(TwoPages(), recorder.Proc());
  sheet.Open();
  sheet.ClickRadio(11);
  sheet.Cancel();
  EXPECT_TRUE(sheet.IsClosed());
  EXPECT_EQ(sheet.Result(), 0);
  EXPECT_TRUE(recorder.Of(PageEventKind::kApply).empty());
}

TEST(GtkMnemonicText, TurnsAmpersandsIntoUnderscores) {
  // A single ampersand becomes the underscore GTK uses as its mnemonic mark, and a doubled one
  // becomes a literal ampersand. A literal underscore is doubled, since GTK would otherwise take
  // it for a mark.
  const std::pair<std::string, std::string> cases[] = {
      {"\xe6\xa0\x87\xe5\x87\x86\xe8\xae\xbe\xe5\xae\x9a(&R)",
       "\xe6\xa0\x87\xe5\x87\x86\xe8\xae\xbe\xe5\xae\x9a(_R)"},
      {"a&&b", "a&b"},
      {"x_y", "x__y"},
      {"plain", "plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(host::dialog::GtkMnemonicText(in), out) << in;
}

}  // namespace
