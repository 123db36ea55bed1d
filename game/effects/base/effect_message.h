#pragma once

#include <cstdint>

class ChipSet;
class LightMap;
class SceneEffect;

// Scene-effect message ids the game's own code sends or answers with a payload.
inline constexpr std::int32_t kChipSetQueryMessage = 0;
inline constexpr std::int32_t kTintMessage = 1;
inline constexpr std::int32_t kMultiplyMessage = 2;
inline constexpr std::int32_t kPairingMessage = 7;
inline constexpr std::int32_t kLightMapMessage = 8;
inline constexpr std::int32_t kArmTargetsMessage = 9;
inline constexpr std::int32_t kArmJointsMessage = 10;
inline constexpr std::int32_t kFadeStreaksMessage = 11;
inline constexpr std::int32_t kChipPairingMessage = 12;

// Message 0: an effect that already holds the chip set of these files answers with it.
struct ChipSetQuery {
  std::int32_t chipFile = 0;
  std::int32_t patternFile = 0;
  ChipSet* answer = nullptr;
};

// Messages 7 and 12: an earlier effect of the same key answers with itself and its shared data.
struct PairingQuery {
  std::int32_t key = 0;
  SceneEffect* answer = nullptr;
  void* shared = nullptr;
};

// Message 8: the light map that has built its grid asks the lit effects for their lights;
// origin is the view's map position.
struct LightMapRequest {
  LightMap* lightMap = nullptr;
  std::int32_t originX = 0;
  std::int32_t originY = 0;
};

// Message 9: where the battle wants the two jointed arms (B is arm 1, A arm 0). followB and
// followA name an actor whose visibility shows the arm, or -1.
struct ArmTargets {
  std::int32_t bX = 0;
  std::int32_t bY = 0;
  std::int32_t bOpen = 0;
  std::int32_t aX = 0;
  std::int32_t aY = 0;
  std::int32_t aOpen = 0;
  std::int32_t followB = -1;
  std::int32_t followA = -1;
  std::uint8_t showB = 0;
  std::uint8_t showA = 0;
};

// Message 10: the arms' joint block the receiver copies out.
struct ArmJoints {
  float joints[24] = {};
};

// What a message carries beyond its four words. Only game code attaches one; a script's message
// never has one, so no number a script chooses is ever used as an address or a length.
class EffectPayload {
 public:
  enum class Kind : std::uint8_t {
    kChipSetQuery,
    kPairingQuery,
    kLightMapRequest,
    kArmTargets,
    kArmJoints
  };

  explicit EffectPayload(ChipSetQuery& query) : kind_(Kind::kChipSetQuery), chipSet_(&query) {}
  explicit EffectPayload(PairingQuery& query) : kind_(Kind::kPairingQuery), pairing_(&query) {}
  explicit EffectPayload(LightMapRequest& request)
      : kind_(Kind::kLightMapRequest), lightMap_(&request) {}
  explicit EffectPayload(ArmTargets& targets) : kind_(Kind::kArmTargets), targets_(&targets) {}
  explicit EffectPayload(ArmJoints& joints) : kind_(Kind::kArmJoints), joints_(&joints) {}

  Kind kind() const { return kind_; }

  // The record when the payload is of that kind, else null.
  ChipSetQuery* AsChipSetQuery() const { return kind_ == Kind::kChipSetQuery ? chipSet_ : nullptr; }
  PairingQuery* AsPairingQuery() const { return kind_ == Kind::kPairingQuery ? pairing_ : nullptr; }
  LightMapRequest* AsLightMapRequest() const {
    return kind_ == Kind::kLightMapRequest ? lightMap_ : nullptr;
  }
  ArmTargets* AsArmTargets() const { return kind_ == Kind::kArmTargets ? targets_ : nullptr; }
  ArmJoints* AsArmJoints() const { return kind_ == Kind::kArmJoints ? joints_ : nullptr; }

 private:
  Kind kind_;
  union {
    ChipSetQuery* chipSet_;
    PairingQuery* pairing_;
    LightMapRequest* lightMap_;
    ArmTargets* targets_;
    ArmJoints* joints_;
  };
};

// What a scene-effect message carries: four int32 words whose meaning the id gives (scripts send
// and read them; word 0 goes back to the script's result register) and a payload that only game
// code attaches.
struct EffectMessageData {
  std::int32_t word[4] = {};
  EffectPayload* payload = nullptr;
};

// The payload of `data` as T's record, or null when there is none or it is of another kind.
template <typename T>
T* PayloadAs(const EffectMessageData& data);

template <>
inline ChipSetQuery* PayloadAs<ChipSetQuery>(const EffectMessageData& data) {
  return data.payload != nullptr ? data.payload->AsChipSetQuery() : nullptr;
}
template <>
inline PairingQuery* PayloadAs<PairingQuery>(const EffectMessageData& data) {
  return data.payload != nullptr ? data.payload->AsPairingQuery() : nullptr;
}
template <>
inline LightMapRequest* PayloadAs<LightMapRequest>(const EffectMessageData& data) {
  return data.payload != nullptr ? data.payload->AsLightMapRequest() : nullptr;
}
template <>
inline ArmTargets* PayloadAs<ArmTargets>(const EffectMessageData& data) {
  return data.payload != nullptr ? data.payload->AsArmTargets() : nullptr;
}
template <>
inline ArmJoints* PayloadAs<ArmJoints>(const EffectMessageData& data) {
  return data.payload != nullptr ? data.payload->AsArmJoints() : nullptr;
}
