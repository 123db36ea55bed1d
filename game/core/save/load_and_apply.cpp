/*
 * Loads a save through a temporary state whose holder frees it on scope exit.
 */
#include "game/core/save/load_and_apply.h"

#include "game/core/save/save_file.h"

namespace {

// Frees the temporary state when the load ends, thrown or not.
class TempStateHolder {
 public:
  TempStateHolder() : state_(AllocTempState()) {}
  // Copying is disabled because two holders would free the same state twice.
  ~TempStateHolder() { FreeTempState(state_); }
  TempStateHolder(const TempStateHolder&) = delete;
  TempStateHolder& operator=(const TempStateHolder&) = delete;

  GameState& Get() const { return *state_; }

 private:
  GameState* state_;
};

}  // namespace

void LoadAndApply(GameHooks& hooks, GameState& live, int slot, bool withTransition) {
  const TempStateHolder temporary;
  // A throw here skips the apply, which keeps the live state whole.
  LoadSaveFile(temporary.Get(), slot);
  ApplyLoadedState(hooks, live, temporary.Get(), withTransition);
}
