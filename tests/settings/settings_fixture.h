/*
 * Gives the settings tests a current-user store in a temporary folder and the tool's sheet on
 * in-memory controls. A test usually fills the key file with Store, opens the sheet, acts on it
 * and compares KeyText. Store has to come before a page is first shown, since that is when the
 * page loads its values.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/registry.h"
#include "settings/settings_page.h"
#include "settings/settings_tables.h"
#include "tests/support/memory_sheet.h"
#include "tests/support/message_box_recorder.h"
#include "tests/support/temp_folder.h"

namespace qrvtest {

inline constexpr char kKeyHeader[] = "; HKEY_CURRENT_USER\\SOFTWARE\\VANTOR\\QRV_WIN\n";
inline constexpr int kDisplayPage = 0;
inline constexpr int kSoundPage = 1;
inline constexpr int kTroubleshootingPage = 2;

// The current user's store in a temporary folder, and the tool's sheet on in-memory controls.
class SettingsToolTest : public ::testing::Test {
 protected:
  void SetUp() override { host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, temp_.Path()); }
  // The sheet goes first, while the store still points at the temporary folder. The commit hook
  // and the folder outlive the fixture, so they are reset for the next test.
  void TearDown() override {
    sheet_.reset();
    host::SetRegistryCommitHook(nullptr);
    host::SetRegistryFolder(host::RegistryRoot::kCurrentUser, std::nullopt);
  }

  std::string KeyFile() const { return temp_.Path() + "/vantor/QRV_WIN.reg"; }
  bool KeyExists() const { return std::filesystem::exists(KeyFile()); }

  // Writes the key file: the header and `lines`, each ending in a line feed.
  void Store(std::string_view lines) {
    std::filesystem::create_directories(temp_.Path() + "/vantor");
    std::ofstream(KeyFile(), std::ios::binary) << kKeyHeader << lines;
  }

  // Reads in binary so that comparisons see the exact bytes; a missing file gives an empty string.
  std::string KeyText() const {
    std::ifstream in(KeyFile(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // The returned reference holds until the next OpenSheet call or until sheet_ is reset.
  MemorySheet& OpenSheet(host::dialog::SheetHooks hooks = {}) {
    sheet_ = std::make_unique<MemorySheet>(qrvconf::SettingsSheet(), qrvconf::SettingsPageProc,
                                           std::move(hooks));
    sheet_->Open();
    return *sheet_;
  }

  // Every page shown once, ending on `last`.
  MemorySheet& OpenAllPages(int last = kDisplayPage) {
    MemorySheet& sheet = OpenSheet();
    sheet.SwitchPage(kSoundPage);
    sheet.SwitchPage(kTroubleshootingPage);
    sheet.SwitchPage(last);
    return sheet;
  }

  TempFolder temp_;
  std::unique_ptr<MemorySheet> sheet_;
};

}  // namespace qrvtest
