#include "game/menus/camp/item_script.h"

#include "game/core/base/arena.h"
#include "game/core/data/archive.h"
#include "game/core/state/script_thread.h"
#include "game/core/world/game.h"
#include "game/field/script/script_engine.h"
#include "game/menus/system_sounds.h"

namespace {

// Gives the file's block back however the run ends (a data error of the entry included).
class ArenaMarkScope {
 public:
  ArenaMarkScope() : mark_(ArenaAlloc(0)) {}
  ~ArenaMarkScope() { ArenaRelease(mark_); }
  ArenaMarkScope(const ArenaMarkScope&) = delete;
  ArenaMarkScope& operator=(const ArenaMarkScope&) = delete;

 private:
  void* mark_;
};

void RunLoadedScript(ScriptEngine& engine, const std::uint8_t* code, std::uint32_t size,
                     std::int32_t key) {
  ScriptEngine::ScopedCodeRegion region(engine, code, size);
  if (region.Offset() < 0) return;
  ScriptThread thread;
  ScriptThread::Init(&thread, region.Offset(), 0, 0);
  // Jumps count from the file's own start, not from the scene's.
  thread.Base = region.Offset();
  std::int32_t registers[4] = {key, 0, 0, 0};
  engine.Execute(thread, registers);
  // A script that waits would never be resumed once its code is gone.
  engine.StopThread(thread);
}

}  // namespace

void RunItemScript(std::int32_t key) {
  Game* game = Game::Instance();
  ScriptEngine* engine = game != nullptr ? game->scriptEngine : nullptr;
  {
    const ArenaMarkScope mark;
    if (engine != nullptr) {
      std::uint32_t size = 0;
      const auto* code = static_cast<const std::uint8_t*>(LoadPackedFile(kItemScriptFile, &size));
      if (size > 0) RunLoadedScript(*engine, code, size, key);
    }
  }
  PlayDecideSound();
}
