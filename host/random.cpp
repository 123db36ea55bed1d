/*
 * Produces the random numbers of a thread from a linear congruential generator, or from the
 * innermost live script on that thread. Scripts form a stack through their outer pointers.
 */
#include "host/random.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace host {
namespace {
thread_local std::uint32_t gRandomState = 1;
thread_local ScopedRandomScript* gScript = nullptr;
}  // namespace

void SeedRandom(std::uint32_t seed) { gRandomState = seed; }

int NextRandom() {
  if (ScopedRandomScript* script = gScript; script != nullptr && !script->dry_) {
    if (script->next_ < script->values_.size()) return script->values_[script->next_++];
    // Set before the callback, so a NextRandom call inside it gets a generator number instead of
    // calling back again.
    script->dry_ = true;
    if (script->onDry_) {
      script->onDry_();
    } else {
      std::fprintf(stderr, "scripted random numbers ran dry after %zu values\n",
                   script->values_.size());
      std::abort();
    }
  }
  // From state 1 the new state is 2745024 and the result 41. The unsigned product wraps modulo
  // 2^32.
  gRandomState = gRandomState * 214013u + 2531011u;
  return static_cast<int>((gRandomState >> 16) & 0x7FFFu);
}

ScopedRandomScript::ScopedRandomScript(std::vector<int> values, std::function<void()> onDry)
    : values_(std::move(values)), onDry_(std::move(onDry)), outer_(gScript) {
  gScript = this;
}

// Scripts must end in the reverse order of their making, or this would reinstate the wrong one.
ScopedRandomScript::~ScopedRandomScript() { gScript = outer_; }

}  // namespace host
