#pragma once

// Shared set-up of the tests that run passes of the game: a program folder of their own with
// fixture or real plug-ins in DLL/ and archives in Lib/, the transcript, the process-wide
// state a pass leaves behind, and a font object that fails where a test says.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/core/audio/music.h"
#include "game/core/base/quit_requested.h"
#include "game/core/data/archive.h"
#include "game/core/data/settings.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"
#include "game/core/graphics/sync_rects.h"
#include "game/core/program/device_setup.h"
#include "game/core/program/startup.h"
#include "game/core/save/save_name.h"
#include "game/core/state/pass_state.h"
#include "game/core/text/font_rasterizer.h"
#include "game/core/text/font_setup.h"
#include "host/message_box.h"
#include "host/messages.h"
#include "host/process_service.h"
#include "host/program_path.h"
#include "host/text.h"
#include "tests/support/temp_folder.h"
#include "tools/archive/archive_writer.h"
#include "tools/sample_data/sample_data.h"

namespace qrvtest {

// Where the build put the test programs' fixture libraries and the real plug-ins.
inline std::string FixtureLibraryFolder() { return host::ProgramFolder() + "/fixtures"; }
inline std::string BuildFolder() {
  return std::filesystem::canonical(host::ProgramFolder() + "/../../..").string();
}

// QRV_TRANSCRIPT names a file of the test's own while it lives.
class ScopedTranscript {
 public:
  ScopedTranscript() : path_(temp_.Path() + "/transcript.txt") {
    setenv("QRV_TRANSCRIPT", path_.c_str(), 1);
  }
  ~ScopedTranscript() { unsetenv("QRV_TRANSCRIPT"); }
  ScopedTranscript(const ScopedTranscript&) = delete;
  ScopedTranscript& operator=(const ScopedTranscript&) = delete;

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The lines that start with one of the prefixes, in order.
  std::vector<std::string> Lines(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> kept;
    for (const std::string& line : Lines()) {
      for (const std::string& prefix : prefixes) {
        if (line.starts_with(prefix)) {
          kept.push_back(line);
          break;
        }
      }
    }
    return kept;
  }
  void Clear() const { std::ofstream(path_, std::ios::trunc); }

 private:
  TempFolder temp_;
  std::string path_;
};

// The state a pass leaves in the process, back to a fresh start; a windowed run on the silent
// music library.
inline void ResetGameGlobals() {
  FreeDevices();
  ReleaseFonts();
  Settings = SettingsRecord{};
  Settings.ScreenMode = false;
  Settings.BGM = 2;
  ApplyConfiguredFrame();
  ScreenHandles = ScreenHandleSet{};
  Devices = DeviceObjects{};
  ScreenTable = {};
  InputTable = {};
  SoundTable = {};
  MusicTable = {};
  MusicManager.Stop();
  PauseReasons = 0;
  QuitRequested.store(false);
  RepaintRequested.store(false);
  ReturnToTitle = false;
  SyncRectList = SyncRectSet{};
  host::ResetCloseRequestForTests();
  SetArchiveHooks({});
  host::Message message;
  while (host::PeekMessage(message, true)) {
  }
}

// A program folder of the test's own: DLL/ with the libraries it installs, Lib/ with data.
class ProgramFolderFixture {
 public:
  ProgramFolderFixture() {
    std::filesystem::create_directories(Dll());
    ProgramFolder = temp_.Path();
    DataFolder = temp_.Path() + "/Lib";
    SaveFolder = temp_.Path() + "/SaveData";
    std::filesystem::create_directories(SaveFolder);
  }

  const std::string& Path() const { return temp_.Path(); }
  std::string Dll() const { return temp_.Path() + "/DLL"; }

  // Copies a fixture variant (e.g. "FixScreen") as DLL/<realName>.so: a fresh library image.
  // The old file is unlinked first, never overwritten: the script extension stays mapped.
  void Install(const std::string& variant, const std::string& realName) const {
    Remove(realName);
    std::filesystem::copy_file(FixtureLibraryFolder() + "/" + variant + ".so",
                               Dll() + "/" + realName + ".so");
  }
  void Remove(const std::string& realName) const {
    std::filesystem::remove(Dll() + "/" + realName + ".so");
  }
  // A copy of the build's own plug-in, with the host libraries it may need beside the
  // program (the plug-ins find them one folder up).
  void InstallReal(const std::string& name) const {
    Remove(name);
    std::filesystem::copy_file(BuildFolder() + "/DLL/" + name + ".so", Dll() + "/" + name + ".so");
    for (const char* library :
         {"libqrvhostmidi.so", "libqrvhostmovie.so", "libqrvhostdevice3d.so"}) {
      if (!std::filesystem::exists(Path() + "/" + library)) {
        std::filesystem::copy_file(BuildFolder() + "/" + library, Path() + "/" + library);
      }
    }
  }

  // The fixture set of a windowed run: script, silent music, sound, input, and the screen
  // library as OculoPA (OculoPB is missing).
  void InstallFixtures() const {
    Install("FixScript", "Plugra");
    Install("FixMusic", "Mutra");
    Install("FixSound", "Sonnel");
    Install("FixInput", "Tactis");
    Install("FixScreen", "OculoPA");
  }
  void InstallRealPlugins() const {
    for (const char* name : {"Plugra", "Mutra", "Sonnel", "Tactis", "OculoPA", "OculoPB"}) {
      InstallReal(name);
    }
  }

  void WriteData(
      const std::map<FileId, qrvtools::ArchiveEntry>& entries = qrvtools::SampleEntries()) const {
    qrvtools::WriteDataFolder(DataFolder, entries);
  }

 private:
  TempFolder temp_;
};

// A font object whose set-up fails where a test says.
class FailingRasterizer : public FontRasterizer {
 public:
  bool Create() override { return !failCreate && FontRasterizer::Create(); }
  bool CreateFont(std::int32_t height) override {
    return height != failHeight && FontRasterizer::CreateFont(height);
  }

  bool failCreate = false;
  int failHeight = 0;
};

// The stored GBK bytes of a box's text (the hook sees UTF-8).
inline std::string GbkText(const host::MessageBoxCall& call) {
  return host::FromUtf8(call.text, host::TextEncoding::kGbk);
}

}  // namespace qrvtest
