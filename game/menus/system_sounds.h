#pragma once

#include <cstdint>

// The system sounds of SE.dat, played once on a general voice.
inline constexpr std::int32_t kDecideSound = 0x7000;
inline constexpr std::int32_t kCancelSound = 0x7001;
inline constexpr std::int32_t kBuzzerSound = 0x7002;
// The status panel's typewriter tick, played by the panel itself.
inline constexpr std::int32_t kTypeSound = 0x7003;
inline constexpr std::int32_t kCursorSound = 0x7004;
inline constexpr std::int32_t kCoinSound = 0x7007;
inline constexpr std::int32_t kPickSound = 0x700D;

// An id of 0 or below is silence.
void PlaySystemSound(std::int32_t id);
void PlayDecideSound();
void PlayCancelSound();
void PlayBuzzerSound();
void PlayCursorSound();
void PlayCoinSound();
void PlayPickSound();
