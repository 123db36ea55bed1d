#include "host/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/message_box_recorder.h"
#include "tests/support/stderr_capture.h"

namespace {

using host::MessageAnswer;
using host::MessageButtons;
using host::MessageIcon;
using host::TextEncoding;

constexpr std::string_view kCaption = "TessarineIV for Windows";
// "注册表读取失败。"
constexpr std::string_view kRegistryFailed =
    "\xD7\xA2\xB2\xE1\xB1\xED\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC\xA1\xA3";

struct HookCase {
  const char* name;
  host::MessageBox box;
  std::vector<MessageAnswer> script;
  std::string_view expectedText;
  MessageAnswer expectedAnswer;
};

const HookCase kHookCases[] = {
    {"GbkYesNoScriptedNo",
     {kCaption, kRegistryFailed, TextEncoding::kGbk, MessageIcon::kInformation,
      MessageButtons::kYesNo},
     {MessageAnswer::kNo},
     "注册表读取失败。",
     MessageAnswer::kNo},
    {"ShiftJisUsesCodePage932",
     {kCaption, "\x81\x60\x5C", TextEncoding::kShiftJis, MessageIcon::kWarning,
      MessageButtons::kOk},
     {},
     "\uFF5E\\",
     MessageAnswer::kOk},
    {"EmptyScriptAnswersFirstButton",
     {kCaption, "x", TextEncoding::kGbk, MessageIcon::kError, MessageButtons::kYesNo},
     {},
     "x",
     MessageAnswer::kYes},
};

TEST(MessageBoxHook, SeesConvertedCallAndAnswers) {
  for (const HookCase& c : kHookCases) {
    SCOPED_TRACE(c.name);
    qrvtest::MessageBoxRecorder recorder;
    for (const MessageAnswer answer : c.script) recorder.Answer(answer);
    EXPECT_EQ(host::ShowMessageBox(c.box), c.expectedAnswer);
    const std::vector<host::MessageBoxCall> calls = recorder.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].caption, kCaption);
    EXPECT_EQ(calls[0].text, c.expectedText);
    EXPECT_EQ(calls[0].icon, c.box.icon);
    EXPECT_EQ(calls[0].buttons, c.box.buttons);
  }
}

TEST(MessageBoxHook, RemovedHookGivesWayToPrevious) {
  qrvtest::MessageBoxRecorder outer({MessageAnswer::kNo});
  {
    qrvtest::MessageBoxRecorder inner;
    host::ShowMessageBox({kCaption, "inner", TextEncoding::kGbk});
    EXPECT_EQ(inner.Calls().size(), 1u);
  }
  EXPECT_EQ(host::ShowMessageBox({kCaption, "outer", TextEncoding::kGbk, MessageIcon::kWarning,
                                  MessageButtons::kYesNo}),
            MessageAnswer::kNo);
  ASSERT_EQ(outer.Calls().size(), 1u);
  EXPECT_EQ(outer.Calls()[0].text, "outer");
}

struct HeadlessCase {
  const char* name;
  MessageIcon icon;
  MessageButtons buttons;
  MessageAnswer expectedAnswer;
};

const HeadlessCase kHeadlessCases[] = {
    {"YesNoAnswersYes", MessageIcon::kInformation, MessageButtons::kYesNo, MessageAnswer::kYes},
    {"OkErrorAnswersOk", MessageIcon::kError, MessageButtons::kOk, MessageAnswer::kOk},
};

TEST(MessageBoxHeadless, WritesToStderrAndTakesFirstButton) {
  // ctest runs every test with the dummy driver; never open a real box on a desktop.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  ASSERT_TRUE(driver != nullptr && std::string_view(driver) == "dummy")
      << "run through ctest (SDL_VIDEODRIVER=dummy)";
  for (const HeadlessCase& c : kHeadlessCases) {
    SCOPED_TRACE(c.name);
    qrvtest::StderrCapture capture;
    const MessageAnswer answer =
        host::ShowMessageBox({kCaption, kRegistryFailed, TextEncoding::kGbk, c.icon, c.buttons});
    EXPECT_EQ(capture.Text(), "TessarineIV for Windows: 注册表读取失败。\n");
    EXPECT_EQ(answer, c.expectedAnswer);
  }
}

}  // namespace

namespace {

TEST(MessageBoxPresenter, ShowsBoxesAfterTheHookAndBeforeTheFallback) {
  std::vector<host::MessageBoxCall> shown;
  std::optional<MessageAnswer> answer = MessageAnswer::kNo;
  host::SetMessageBoxPresenter([&](const host::MessageBoxCall& call) {
    shown.push_back(call);
    return answer;
  });
  const host::MessageBox box{kCaption, kRegistryFailed, TextEncoding::kGbk, MessageIcon::kNone,
                             MessageButtons::kYesNo};
  EXPECT_EQ(host::ShowMessageBox(box), MessageAnswer::kNo);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "注册表读取失败。");
  EXPECT_EQ(shown[0].icon, MessageIcon::kNone);
  {
    // A hook comes first.
    qrvtest::MessageBoxRecorder recorder({MessageAnswer::kYes});
    EXPECT_EQ(host::ShowMessageBox(box), MessageAnswer::kYes);
    EXPECT_EQ(shown.size(), 1u);
  }
  // A presenter that could not show the box gives way to the fallback.
  answer.reset();
  qrvtest::StderrCapture capture;
  EXPECT_EQ(host::ShowMessageBox(box), MessageAnswer::kYes);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(capture.Text(), "TessarineIV for Windows: 注册表读取失败。\n");
  host::SetMessageBoxPresenter({});
}

}  // namespace
