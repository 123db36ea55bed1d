#pragma once

#include <array>
#include <cstdint>

// The duel's sound numbers (script opcodes 3 and 4) and the sound ids they play. Only the
// numbers the duel data is known to use name a sound; every other one stays silent.
inline constexpr std::int32_t kDuelSoundCount = 118;
inline constexpr std::int32_t kNoDuelSound = -1;

inline constexpr std::array<std::int32_t, kDuelSoundCount> kDuelSounds = [] {
  std::array<std::int32_t, kDuelSoundCount> sounds{};
  sounds.fill(kNoDuelSound);
  sounds[1] = 0x7155;
  sounds[2] = 0x715F;
  sounds[3] = 0x7160;
  sounds[4] = 0x706F;
  sounds[8] = 0x7161;
  sounds[9] = 0x7153;
  sounds[23] = 0x7154;
  sounds[24] = 0x7024;
  return sounds;
}();

// The sound id of duel sound `number`; kNoDuelSound outside the table.
constexpr std::int32_t DuelSoundId(std::int32_t number) {
  return number >= 0 && number < kDuelSoundCount ? kDuelSounds[static_cast<std::size_t>(number)]
                                                 : kNoDuelSound;
}
