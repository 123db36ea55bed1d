#pragma once

#include <cstdint>

// What a scene-effect message carries: four words whose meaning the message id gives.
struct EffectMessageData {
  std::intptr_t word[4];
};

class SceneEffect;
