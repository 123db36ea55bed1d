/*
 * Checks which route a message box takes and what it answers. A hook comes before a presenter, a
 * helper program shows the box when there is a display, and a fallback writes one line to stderr
 * and takes the first button when nothing could show it. Text goes in as GBK or Shift-JIS and must
 * come out as UTF-8 on each route. Hook, presenter, program folder and environment belong to the
 * whole process, so each test puts back what it changed.
 */
#include "host/message_box.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/program_path.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using host::MessageAnswer;
using host::MessageButtons;
using host::MessageIcon;
using host::TextEncoding;

// Plain ASCII letters read the same in GBK, Shift-JIS and UTF-8, so the converted caption can be
// compared with this very string.
constexpr std::string_view kCaption = "TessarineIV for Windows";
// "注册表读取失败。"
constexpr std::string_view kRegistryFailed =
    "\xD7\xA2\xB2\xE1\xB1\xED\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC\xA1\xA3";

// The box holds text in its own encoding, while expectedText is the UTF-8 the hook must see. The
// script lists the answers queued in the recorder before the call.
struct HookCase {
  const char* name;
  host::MessageBox box;
  std::vector<MessageAnswer> script;
  std::string_view expectedText;
  MessageAnswer expectedAnswer;
};

// The Shift-JIS case pins the code page 932 mapping: bytes 81 60 become U+FF5E, not the wave dash
// U+301C of other tables, and 5C stays a backslash rather than a yen sign. With an empty script
// the first button is answered, OK or Yes depending on the buttons.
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
    // A new recorder for each case starts with no calls, so the count of one below belongs to this
    // case alone.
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
  // Hooks nest: the inner recorder takes over while it lives, and its end brings this one back.
  // The queued No must still be there afterwards; an unscripted recorder would answer Yes.
  qrvtest::MessageBoxRecorder outer({MessageAnswer::kNo});
  {
    qrvtest::MessageBoxRecorder inner;
    host::ShowMessageBox({kCaption, "inner", TextEncoding::kGbk});
    EXPECT_EQ(inner.Calls().size(), 1u);
  }
  EXPECT_EQ(host::ShowMessageBox({kCaption, "outer", TextEncoding::kGbk, MessageIcon::kWarning,
                                  MessageButtons::kYesNo}),
            MessageAnswer::kNo);
  // One call means that the inner box never reached the outer recorder.
  ASSERT_EQ(outer.Calls().size(), 1u);
  EXPECT_EQ(outer.Calls()[0].text, "outer");
}

// "不能从CD-ROM直接运行。\n必须要安装到硬盘上。"
constexpr std::string_view kRunningFromCdRom =
    "\xB2\xBB\xC4\xDC\xB4\xD3"
    "CD-ROM\xD6\xB1\xBD\xD3\xD4\xCB\xD0\xD0\xA1\xA3\n\xB1\xD8\xD0\xEB\xD2\xAA\xB0\xB2\xD7\xB0\xB5"
    "\xBD\xD3\xB2\xC5\xCC\xC9\xCF\xA1\xA3";

// expectedLine is everything written to stderr, including the final newline.
struct HeadlessCase {
  const char* name;
  std::string_view text;
  MessageIcon icon;
  MessageButtons buttons;
  MessageAnswer expectedAnswer;
  std::string_view expectedLine;
};

// In the last case the newline inside the text turns into a space, which keeps the report on one
// line.
const HeadlessCase kHeadlessCases[] = {
    {"YesNoAnswersYes", kRegistryFailed, MessageIcon::kInformation, MessageButtons::kYesNo,
     MessageAnswer::kYes, "TessarineIV for Windows: 注册表读取失败。 [no display; answered Yes]\n"},
    {"OkErrorAnswersOk", kRegistryFailed, MessageIcon::kError, MessageButtons::kOk,
     MessageAnswer::kOk, "TessarineIV for Windows: 注册表读取失败。 [no display; answered OK]\n"},
    {"TwoLinesMakeOne", kRunningFromCdRom, MessageIcon::kError, MessageButtons::kOk,
     MessageAnswer::kOk,
     "TessarineIV for Windows: 不能从CD-ROM直接运行。 必须要安装到硬盘上。 [no display; answered "
     "OK]\n"},
};

TEST(MessageBoxHeadless, WritesOneStderrLineAndTakesFirstButton) {
  // ctest runs every test with the dummy driver; never open a real box on a desktop.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  ASSERT_TRUE(driver != nullptr && std::string_view(driver) == "dummy")
      << "run through ctest (SDL_VIDEODRIVER=dummy)";
  for (const HeadlessCase& c : kHeadlessCases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so Text() holds only what this box wrote.
    qrvtest::StderrCapture capture;
    const MessageAnswer answer =
        host::ShowMessageBox({kCaption, c.text, TextEncoding::kGbk, c.icon, c.buttons});
    EXPECT_EQ(capture.Text(), c.expectedLine);
    EXPECT_EQ(answer, c.expectedAnswer);
  }
}

// Sets an environment variable for the test's life (nothing: unset), then restores it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied before Set runs, because changing the environment can invalidate the pointer that
    // getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  // An empty old_ unsets the variable again, so one that was missing does not come back as an
  // empty string.
  ~ScopedEnvironment() { Set(old_); }
  // A copy would restore the old value a second time, possibly over a newer one.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // Only the pointer is kept, so the name must outlive the object, as string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

// A file that cannot be opened gives an empty string, so a helper that never ran shows up as a
// failed comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// With a display, boxes go to the helper program of the program folder: here a script that
// records its command line and signal mask and exits as told. The display leads nowhere and
// PATH holds no SDL helper, so where the helper shows nothing SDL cannot either.
class MessageBoxHelperTest : public ::testing::Test {
 protected:
  // Unsetting SDL_VIDEODRIVER lifts the dummy driver that ctest sets; together with a DISPLAY
  // value this leads to the route through the helper.
  MessageBoxHelperTest()
      : driver_("SDL_VIDEODRIVER", std::nullopt),
        display_("DISPLAY", ":987"),
        wayland_("WAYLAND_DISPLAY", std::nullopt),
        path_("PATH", folder_.Path()) {
    host::SetProgramFolderOverride(folder_.Path());
  }
  // The body runs before the members are destroyed, so the override is gone before the folder it
  // points to.
  ~MessageBoxHelperTest() override { host::SetProgramFolderOverride(std::nullopt); }

  // A helper that exits with `exit` (a number, or "TERM" to end by that signal).
  void WriteHelper(const std::string& exit) const {
    // The script sets its own PATH because the fixture's holds only the test folder, and it
    // changes to its own folder so that args and mask land where File looks for them. Each
    // argument is written with a "|" after it.
    const std::string helper = folder_.Path() + "/qrvmsgbox";
    // The temporary stream closes at the end of this statement. That has to come before the helper
    // is started, since Linux refuses to execute a file that is still open for writing.
    std::ofstream(helper) << "#!/bin/sh\n"
                          << "PATH=/usr/bin:/bin\n"
                          << "cd \"$(dirname \"$0\")\"\n"
                          << "printf '%s|' \"$@\" > args\n"
                          // Read by the shell itself: a forked grep can catch the shell
                          // in the moment around the fork when it blocks every signal.
                          << "while IFS= read -r line; do case \"$line\" in SigBlk*) "
                             "printf '%s\\n' \"$line\" > mask;; esac; done < /proc/$$/status\n"
                          << (exit == "TERM" ? "kill -TERM $$\n" : "exit " + exit + "\n");
    chmod(helper.c_str(), 0755);
  }

  std::string File(const char* name) const { return ReadFile(folder_.Path() + "/" + name); }
  std::string Helper() const { return folder_.Path() + "/qrvmsgbox"; }

 private:
  // Declared first, because path_ takes its value from this folder; it is also removed last, after
  // the variables are restored.
  qrvtest::TempFolder folder_;
  ScopedEnvironment driver_;
  ScopedEnvironment display_;
  ScopedEnvironment wayland_;
  ScopedEnvironment path_;
};

// Exit statuses 10, 11 and 12 mean OK, Yes and No. A helper ended by a signal counts as a box
// closed without a choice, which gives No when there is a No button and OK otherwise.
TEST_F(MessageBoxHelperTest, TheHelpersExitStatusIsTheAnswer) {
  const struct {
    const char* exit;
    MessageIcon icon;
    MessageButtons buttons;
    const char* words;
    MessageAnswer answer;
  } cases[] = {
      {"10", MessageIcon::kError, MessageButtons::kOk, "error|ok|", MessageAnswer::kOk},
      {"11", MessageIcon::kInformation, MessageButtons::kYesNo, "information|yes-no|",
       MessageAnswer::kYes},
      {"12", MessageIcon::kWarning, MessageButtons::kYesNo, "warning|yes-no|", MessageAnswer::kNo},
      {"12", MessageIcon::kNone, MessageButtons::kYesNo, "none|yes-no|", MessageAnswer::kNo},
      // Ended from outside while showing the box: closed without a button.
      {"TERM", MessageIcon::kInformation, MessageButtons::kYesNo, "information|yes-no|",
       MessageAnswer::kNo},
      {"TERM", MessageIcon::kError, MessageButtons::kOk, "error|ok|", MessageAnswer::kOk},
  };
  // The program's threads block the close signals; the helper must get them back.
  sigset_t closeSignals;
  sigset_t old;
  sigemptyset(&closeSignals);
  sigaddset(&closeSignals, SIGTERM);
  sigaddset(&closeSignals, SIGINT);
  // A blocked signal stays blocked through fork and exec, so the launch has to clear the mask.
  // Otherwise the "TERM" script's own kill would stay pending, and the script would end normally
  // instead of by the signal.
  pthread_sigmask(SIG_BLOCK, &closeSignals, &old);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.exit) + " " + c.words);
    WriteHelper(c.exit);
    qrvtest::StderrCapture capture;
    EXPECT_EQ(
        host::ShowMessageBox({kCaption, kRegistryFailed, TextEncoding::kGbk, c.icon, c.buttons}),
        c.answer);
    // Silence here shows that the fallback did not run.
    EXPECT_EQ(capture.Text(), "");
    // The helper gets four arguments: icon, buttons, caption and text, the last already converted
    // to UTF-8.
    EXPECT_EQ(File("args"), std::string(c.words) + "TessarineIV for Windows|注册表读取失败。|");
    // All zeros means that no signal is blocked, not just the two blocked above.
    EXPECT_EQ(File("mask"), "SigBlk:\t0000000000000000\n");
  }
  // The loop uses only EXPECT, so the old mask is restored even when a case fails.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// A display that does not answer at first (a busy or starting X server) is tried again: the
// helper failing twice with "no display" and then showing the box gives its answer.
TEST_F(MessageBoxHelperTest, ADisplayThatAnswersLateStillShowsTheBox) {
  const std::string helper = Helper();
  // Each run adds a line to "attempts". The first two runs count fewer than 3 lines and exit with
  // 20, the status for no display; the third exits with 12. The answer No therefore came from the
  // helper, as the fallback would say Yes.
  std::ofstream(helper) << "#!/bin/sh\n"
                        << "PATH=/usr/bin:/bin\n"
                        << "cd \"$(dirname \"$0\")\"\n"
                        << "echo x >> attempts\n"
                        << "[ \"$(wc -l < attempts)\" -ge 3 ] && exit 12\n"
                        << "exit 20\n";
  chmod(helper.c_str(), 0755);
  qrvtest::StderrCapture capture;
  EXPECT_EQ(host::ShowMessageBox({kCaption, kRegistryFailed, TextEncoding::kGbk,
                                  MessageIcon::kInformation, MessageButtons::kYesNo}),
            MessageAnswer::kNo);
  EXPECT_EQ(capture.Text(), "");
  // Three lines also show that the retries stop once the box was answered.
  EXPECT_EQ(File("attempts"), "x\nx\nx\n");
}

// A helper that cannot show the box leaves the answer to the fallback, which says why.
TEST_F(MessageBoxHelperTest, NoBoxFromTheHelperIsReportedOnStderr) {
  const struct {
    const char* name;
    std::optional<std::string> exit;  // nothing: no helper
    std::string why;
  } cases[] = {
      {"no display", "20", Helper() + ": cannot open the display; "},
      {"a failure", "1", Helper() + ": exit status 1; "},
      {"no helper", std::nullopt, Helper() + ": No such file or directory; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exit) {
      WriteHelper(*c.exit);
    } else {
      // Removes the script that the case before left in the folder.
      std::remove(Helper().c_str());
    }
    qrvtest::StderrCapture capture;
    EXPECT_EQ(host::ShowMessageBox({kCaption, kRegistryFailed, TextEncoding::kGbk,
                                    MessageIcon::kInformation, MessageButtons::kYesNo}),
              MessageAnswer::kYes);
    const std::string line = capture.Text();
    // Only the start, with the helper's reason, and the end are fixed; whatever stands between
    // them is left open.
    EXPECT_TRUE(
        line.starts_with("TessarineIV for Windows: 注册表读取失败。 [cannot show it: " + c.why))
        << line;
    EXPECT_TRUE(line.ends_with("; answered Yes]\n")) << line;
    // The first newline is also the last character, so the report is a single line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
}

}  // namespace

namespace {

TEST(MessageBoxPresenter, ShowsBoxesAfterTheHookAndBeforeTheFallback) {
  std::vector<host::MessageBoxCall> shown;
  // The presenter captures this by reference, so resetting it later changes what the installed
  // presenter returns.
  std::optional<MessageAnswer> answer = MessageAnswer::kNo;
  host::SetMessageBoxPresenter([&](const host::MessageBoxCall& call) {
    shown.push_back(call);
    return answer;
  });
  const host::MessageBox box{kCaption, kRegistryFailed, TextEncoding::kGbk, MessageIcon::kNone,
                             MessageButtons::kYesNo};
  // No can only come from the presenter here, since the fallback would take the first button, Yes.
  EXPECT_EQ(host::ShowMessageBox(box), MessageAnswer::kNo);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "注册表读取失败。");
  EXPECT_EQ(shown[0].icon, MessageIcon::kNone);
  {
    // A hook comes first.
    qrvtest::MessageBoxRecorder recorder({MessageAnswer::kYes});
    EXPECT_EQ(host::ShowMessageBox(box), MessageAnswer::kYes);
    // Still one: the hook answered and the presenter was not asked.
    EXPECT_EQ(shown.size(), 1u);
  }
  // A presenter that could not show the box gives way to the fallback.
  answer.reset();
  qrvtest::StderrCapture capture;
  EXPECT_EQ(host::ShowMessageBox(box), MessageAnswer::kYes);
  // The presenter was asked again, and its empty answer passed the box on.
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(capture.Text(),
            "TessarineIV for Windows: 注册表读取失败。 [no display; answered Yes]\n");
  // The lambda refers to this test's local variables, so it must be removed before they go out of
  // scope.
  host::SetMessageBoxPresenter({});
}

}  // namespace
