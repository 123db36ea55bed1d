/*
 * Takes the program from process start to its exit status. WinMain claims the single-instance
 * lock, lets StartUp run its checks in a fixed order, and only when they pass runs the game and
 * writes the settings back. The steps hand data on through shared globals such as ProgramFolder
 * and Settings, so a step must stay behind the one that fills what it reads. A check that ends the
 * start returns false and leaves its reason with ReportStartFailure; WinMain collects it at the
 * end.
 */
#include "game/core/program/startup.h"

#include "game/core/base/constants.h"
#include "game/core/base/program_folder.h"
#include "game/core/base/reg_key.h"
#include "game/core/base/sine_table.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/program/command_line.h"
#include "game/core/program/data_disc.h"
#include "game/core/program/exit_status.h"
#include "game/core/program/game_thread.h"
#include "game/core/program/message_boxes.h"
#include "game/core/program/start_failure.h"
#include "host/mount_table.h"
#include "host/paths.h"
#include "host/process_service.h"
#include "host/program_path.h"
#include "host/registry.h"
#include "host/single_instance.h"
#include "host/transcript.h"

namespace {

// "MMX无法使用。"
constexpr char kNoMmx[] = "MMX\xCE\xDE\xB7\xA8\xCA\xB9\xD3\xC3\xA1\xA3";
// "不能从CD-ROM直接运行。\n必须要安装到硬盘上。"
constexpr char kRunningFromCdRom[] =
    "\xB2\xBB\xC4\xDC\xB4\xD3"
    "CD-ROM\xD6\xB1\xBD\xD3\xD4\xCB\xD0\xD0\xA1\xA3\n\xB1\xD8\xD0\xEB\xD2\xAA\xB0\xB2\xD7\xB0\xB5"
    "\xBD\xD3\xB2\xC5\xCC\xC9\xCF\xA1\xA3";
// "硬件加速无效。"
constexpr char kEmulationOnly[] = "\xD3\xB2\xBC\xFE\xBC\xD3\xCB\xD9\xCE\xDE\xD0\xA7\xA1\xA3";
// "注册表读取失败。"
constexpr char kSettingsUnreadable[] =
    "\xD7\xA2\xB2\xE1\xB1\xED\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC\xA1\xA3";

constexpr char kDirectDrawKey[] = "SOFTWARE\\Microsoft\\DirectDraw";

// While empty, CheckMmx gives its built-in answer, true.
std::optional<bool> mmxOverride;

bool Ask(const char* text, host::MessageIcon icon) {
  return ShowGameMessage(text, icon, host::MessageButtons::kYesNo) == host::MessageAnswer::kYes;
}

bool EmulationOnly() {
  RegKey key;
  // Without the key the answer is false, so the player is asked only about a value that was read
  // as nonzero.
  if (!key.Create(host::RegistryRoot::kLocalMachine, kDirectDrawKey,
                  host::RegistryAccess::kQuery)) {
    return false;
  }
  return key.ReadDword("EmulationOnly", 0) != 0;
}

// The CD-ROM file system type of the folder's mount, nothing when it is on none.
std::optional<std::string> CdRomType(const std::string& folder) {
  const std::optional<host::MountEntry> mount = host::MountOf(folder);
  if (!mount || !host::IsCdRomType(mount->type)) return std::nullopt;
  return mount->type;
}

// A question answered No ends the start.
bool Declined(const std::string& problem) {
  // The fixed false lets StartUp report the refusal and leave in one statement.
  ReportStartFailure(problem + "; the player chose not to go on");
  return false;
}

// Start-up steps 3 to 13; false when the start ended, which is reported (ReportStartFailure).
bool StartUp(std::span<const std::string> args) {
  ProgramFolder = host::ProgramFolder();
  host::ChangeWorkingFolder(ProgramFolder);

  // The question is put only when the check fails, and Yes carries on with the start.
  if (!CheckMmx() && !Ask(kNoMmx, host::MessageIcon::kInformation)) {
    return Declined("the processor lacks the instructions the game needs");
  }
  BuildSineTable();

  DataFolder = MakeProgramPath("Lib");
  if (const std::optional<std::string> type = CdRomType(ProgramFolder)) {
    // Unlike the other checks this one offers no choice: the box has only OK and the start ends.
    // It needs ProgramFolder, set at the top.
    ShowGameMessage(kRunningFromCdRom, host::MessageIcon::kError, host::MessageButtons::kOk);
    ReportStartFailure("cannot run from a CD-ROM: " + ProgramFolder + " is on a " + *type +
                       " file system; install the game on a hard disk");
    return false;
  }
  FindDataDisc(DiscDrive);
  ParseCommandLine(args);

  if (EmulationOnly() && !Ask(kEmulationOnly, host::MessageIcon::kWarning)) {
    return Declined(
        "the display has no hardware acceleration (EmulationOnly in " +
        host::RegistryKeyFile(host::RegistryRoot::kLocalMachine, kDirectDrawKey).value_or("") +
        ")");
  }

  // The record is reset before the read because the player may choose to go on after a failed one.
  Settings = SettingsRecord{};
  std::string settingsProblem;
  if (!ReadSettings(&settingsProblem)) {
    const std::string problem = "cannot read the settings: " + settingsProblem;
    if (!Ask(kSettingsUnreadable, host::MessageIcon::kInformation)) return Declined(problem);
    PrintStartProblem(problem + "; going on with the defaults");
  }
  ApplyConfiguredFrame();
  // IgnoreDirect3D wins over EnableDirect3D. This has to follow the read, which could otherwise
  // turn the flag on again.
  if (Settings.IgnoreDirect3D) Settings.EnableDirect3D = false;
  return true;
}

// The restart loop: passes of `run` until a result that is no display-mode switch; that result.
int RunPasses(const RunFunction& run) {
  // If the passes give 4, 2 and 0, `run` is called with 0, 1 and 2, ScreenMode is flipped after
  // each of the first two, and 0 is returned.
  int startMode = 0;
  for (;;) {
    const int result = run(startMode);
    if (result == 2) {
      Settings.ScreenMode = !Settings.ScreenMode;
      startMode = 2;
    } else if (result == 4) {
      Settings.ScreenMode = !Settings.ScreenMode;
      startMode = 1;
    } else {
      return result;
    }
  }
}

}  // namespace

bool CheckMmx() { return mmxOverride.value_or(true); }

void SetCheckMmxOverride(std::optional<bool> answer) { mmxOverride = answer; }

int WinMain(std::span<const std::string> args, const RunFunction& run) {
  // The result is dropped: the call is made so that a failure left from before is not counted
  // against this run.
  TakeStartFailure();
  // One copy per user and settings store: a second one only asks the first to come forward.
  host::InstanceLock instance;
  const std::string settingsFile =
      host::RegistryKeyFile(host::RegistryRoot::kCurrentUser, kSettingsKey).value_or("");
  if (instance.Acquire(host::InstanceSocketName(kWindowClass, settingsFile)) ==
      host::InstanceLock::Claim::kNotified) {
    // A notified first copy is no failure: the default ProgramEnd gives the status, and neither
    // StartUp nor WriteSettings has run.
    return ExitStatus({});
  }
  host::WatchInstanceSocket(instance.Socket());

  ProgramEnd end;
  if (StartUp(args)) {
    end.lastPass = RunPasses(run);
    // Reached only after a completed start, so a player who declines to go on after a failed read
    // does not get the stored settings overwritten.
    host::Transcript(WriteSettings() ? "settings written" : "settings not written");
  }
  // Taken after the passes, so that a failure reported inside one counts too.
  end.startFailed = TakeStartFailure();
  end.resumeFailed = ResumeFailed.load();
  return ExitStatus(end);
}
