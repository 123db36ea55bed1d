// qrvwin: the game program.
#include <string>
#include <vector>

#include "game/core/program/exit_check.h"
#include "game/core/program/run_pass.h"
#include "game/core/program/startup.h"
#include "host/process_service.h"
#include "host/replay.h"
#include "host/transcript.h"
#include "host/video.h"

int main(int argc, char** argv) {
  // Before any thread exists, so that no thread ever receives the two signals: the service
  // thread reads them.
  host::BlockCloseSignals();
  host::Transcript("start");
  // Whole-game checks: recorded input on a fake clock.
  host::StartReplayFromEnvironment();
  // SDL scans the joysticks and starts audio while the program reads its data and plug-ins.
  host::StartDeviceSubsystemsEarly();
  host::StartProcessService();

  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = WinMain(args, [](int startMode) { return Run(startMode); });

  host::StopVideo();
  host::StopProcessService();
  const int check = RunExitCheck();
  return status != 0 ? status : check;
}
