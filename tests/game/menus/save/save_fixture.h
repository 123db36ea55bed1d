#pragma once

// The save page's tests: a menu harness with a game, the time zone UTC and a settings folder
// of the test's own, slot files written from states the test makes (damaged ones cut or
// flipped after the header), file times set by hand, and a frame script that dismisses the
// notices and remembers their texts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game/core/input/input_state.h"
#include "game/core/save/save_file.h"
#include "game/core/save/save_name.h"
#include "game/core/state/game_state.h"
#include "game/core/state/pass_state.h"
#include "game/menus/camp_menu_request.h"
#include "game/menus/notice_window.h"
#include "game/menus/text_panel.h"
#include "tests/game/menus/support/menu_fixture.h"
#include "tests/support/temp_folder.h"

namespace savemenutest {

// One environment value for the object's life.
class ScopedEnvValue {
 public:
  ScopedEnvValue(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value, 1);
    ::tzset();
  }
  ~ScopedEnvValue() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
    ::tzset();
  }
  ScopedEnvValue(const ScopedEnvValue&) = delete;
  ScopedEnvValue& operator=(const ScopedEnvValue&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

inline std::string SlotPath(int slot) { return *SaveFileName(slot); }

inline std::optional<std::string> SlotBytes(int slot) {
  std::ifstream in(SlotPath(slot), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void PutSlotBytes(int slot, const std::string& bytes) {
  std::ofstream out(SlotPath(slot), std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The file's modification time, seconds since the epoch.
inline void SetSlotTime(int slot, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, SlotPath(slot).c_str(), times, 0), 0);
}

// A good header with the body after it flipped: the header reads, the load fails.
inline void DamageBody(int slot) {
  std::string bytes = *SlotBytes(slot);
  const std::size_t body = bytes.find("\n\n") + 2;
  for (std::size_t i = body; i < bytes.size(); ++i) bytes[i] = static_cast<char>(~bytes[i]);
  PutSlotBytes(slot, bytes);
}

// A file whose header cannot be read.
inline void PutUnreadableHeader(int slot) { PutSlotBytes(slot, "QRVX garbage\n\n"); }

class SaveMenuTest : public menutest::MenuTest {
 protected:
  SaveMenuTest() : SaveMenuTest(nullptr) {}
  explicit SaveMenuTest(void (*bindScreen)())
      : MenuTest(bindScreen), settingsHome_("XDG_CONFIG_HOME", settingsFolder_.Path().c_str()) {
    WindowManager::SetInstance(manager);
    GameState& state = *game_.state;
    // A state the save files accept back.
    state.Clear();
    state.Party.Who[0] = 0;
    state.Party.Who[1] = Party::kEmptySlot;
    state.Party.Who[2] = Party::kEmptySlot;
    state.Party.Who[3] = Party::kEmptySlot;
    state.ScenarioFileNo = -1;
    state.RootSelect = 4;
    CampMenuEntryMask = -1;
    CampMenuStartPage = -1;
    ReturnToTitle = false;
    Input.pressed = Input.released = Input.held = 0;
    Input.mouseMode = false;
    Input.pointer = POINT{600, 460};
    Input.clip = RECT{0, 0, 640, 480};
    Settings.SaveNumber = 8;
    worldtest::Log().Clear();
  }
  ~SaveMenuTest() override {
    Input.pressed = Input.released = 0;
    ReturnToTitle = false;
    CampMenuEntryMask = -1;
    CampMenuStartPage = -1;
  }

  // Writes the live state with a level and a mark into the slot.
  void SaveGame(int slot, int level, int mark) {
    GameState& state = *game_.state;
    const int oldLevel = state.Party.CharacterStatus[0].Level;
    const int oldMark = state.Work[0];
    state.Party.CharacterStatus[0].Level = level;
    state.Work[0] = mark;
    WriteSaveFile(slot, state);
    state.Party.CharacterStatus[0].Level = oldLevel;
    state.Work[0] = oldMark;
  }
  std::optional<std::string> SettingsFile() const {
    std::ifstream in(settingsFolder_.Path() + "/vantor/QRV_WIN.reg", std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The text of an open notice, or null.
  const char* NoticeText() const {
    for (std::int32_t i = manager->openHead; i >= 0; i = manager->slots[i].next) {
      const auto* panel = dynamic_cast<const TextPanel*>(manager->WindowAt(i));
      if (panel == nullptr || panel->parent < 0) continue;
      if (dynamic_cast<const NoticeWindow*>(manager->WindowAt(panel->parent)) != nullptr) {
        return panel->Text();
      }
    }
    return nullptr;
  }

  struct Keys {
    KeyMask pressed = 0;
    KeyMask released = 0;
  };
  // Runs modal frames: an idle first frame, then one frame per entry of `keys` and idle ones
  // after them. A notice takes the decide key at once and its text is kept in `notices`; the
  // script waits meanwhile. `check` (n) runs after the frame that took keys[n - 1].
  void Run(std::vector<Keys> keys, std::function<void(int)> check = nullptr,
           std::int32_t slot = -1) {
    std::size_t next = 0;
    bool first = true;
    frame.onFrame = [this, keys, check, &next, &first](int) {
      Input.pressed = Input.released = 0;
      if (const char* text = NoticeText()) {
        if (notices.empty() || notices.back() != text) notices.emplace_back(text);
        Input.pressed = menutest::kKeyDecide;
        return;
      }
      if (first) {
        first = false;
        return;
      }
      if (check && next > 0) check(static_cast<int>(next));
      if (next < keys.size()) {
        Input.pressed = keys[next].pressed;
        Input.released = keys[next].released;
      }
      ++next;
    };
    manager->RunModal(slot, true);
    frame.onFrame = nullptr;
    Input.pressed = Input.released = 0;
  }

  qrvtest::TempFolder settingsFolder_;
  ScopedEnvValue settingsHome_;
  ScopedEnvValue timeZone_{"TZ", "UTC"};
  worldtest::TestGame game_;
  std::vector<std::string> notices;
};

}  // namespace savemenutest
