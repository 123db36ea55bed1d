// Seeds of the scene_effects fuzz target (the input's layout is described in
// fuzz/scene_effects_fuzz.cpp): each effect type on each map kind and both drawing paths, then
// scenes that walk the effects through their messages, clock jumps and actor changes.
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "tools/fuzz_seeds/seed_writers.h"

namespace {

// The indices of the target's effect type table.
enum TypeIndex : std::uint8_t {
  // Numbered in order, one line each, so a new type is one line at the end, before the count.
  kLightMap,
  kWaveTexture,
  kMetaball,
  kTileAnimation,
  kMeshRipple,
  kJointedArms,
  kCloudLayer,
  kWeather,
  kSkyLight,
  kMarkerLines,
  kChipStrip,
  kLeaderOverlay,
  kWanderingLights,
  kChipLights,
  kLightPresets,
  kGroundContact,
  kSpriteList,
  kActorAnim,
  kSpriteChains,
  kStorm,
  kDisc,
  kWaterSurface,
  kFallingParticles,
  kWisps,
  kTypeCount,
};
// The indices of the target's table of message ids.
enum MessageIndex : std::uint8_t {
  kMsg0 = 0,
  kMsg3 = 1,
  kMsg8 = 3,
  kMsg9 = 4,
  kMsg10 = 5,
  kMsg257 = 8,
  kMsg258 = 9,
  kMsg259 = 10,
  kMsg260 = 11,
  kMsg261 = 12,
  kMsg268 = 13,
  kMsg269 = 14,
  kMsg272 = 15,
  kMsg273 = 16,
  kMsg276 = 17,
};
constexpr std::uint8_t kRawId = 0xFF;

class Input {
 public:
  // Scene kind 0..3, the device path and the view over the metaballs' scene.
  Input(std::uint8_t kind, bool device, bool scrolled = false) {
    Byte(static_cast<std::uint8_t>(kind | (device ? 4 : 0) | (scrolled ? 8 : 0)));
  }

  struct Effect {
    TypeIndex type;
    std::vector<std::int32_t> params;
  };
  struct ActorSpec {
    std::int16_t x, y, z;
    std::uint16_t status;
    std::int32_t radius, intensity;
  };

  Input& Effects(std::initializer_list<Effect> effects) {
    Byte(static_cast<std::uint8_t>(effects.size() - 1));
    for (const Effect& e : effects) EffectBytes(e);
    return *this;
  }
  Input& Actors(std::initializer_list<ActorSpec> actors) {
    Byte(static_cast<std::uint8_t>(actors.size()));
    for (const ActorSpec& a : actors) {
      U16(static_cast<std::uint16_t>(a.x));
      U16(static_cast<std::uint16_t>(a.y));
      U16(static_cast<std::uint16_t>(a.z));
      U16(a.status);
      I32(a.radius);
      I32(a.intensity);
    }
    return *this;
  }
  Input& Message(std::uint8_t index, std::int32_t w0 = 0, std::int32_t w1 = 0, std::int32_t w2 = 0,
                 std::int32_t w3 = 0) {
    Byte(0);
    Byte(index);
    for (const std::int32_t w : {w0, w1, w2, w3}) I32(w);
    return *this;
  }
  Input& RawMessage(std::int32_t id, std::int32_t w0, std::int32_t w1) {
    Byte(0);
    Byte(kRawId);
    I32(id);
    for (const std::int32_t w : {w0, w1, 0, 0}) I32(w);
    return *this;
  }
  Input& Jump(std::uint32_t units) {
    Byte(1);
    I32(static_cast<std::int32_t>(units));
    return *this;
  }
  Input& Frames(int count, std::uint16_t step = 256) {
    Byte(2);
    Byte(static_cast<std::uint8_t>(count - 1));
    U16(step);
    return *this;
  }
  Input& ActorField(std::uint8_t actor, std::uint8_t field, std::int32_t value) {
    Byte(3);
    Byte(actor);
    Byte(field);
    I32(value);
    return *this;
  }
  Input& SwitchPath() {
    Byte(4);
    return *this;
  }
  Input& AddLater(const Effect& effect) {
    Byte(5);
    EffectBytes(effect);
    return *this;
  }
  Input& MarkCell(std::uint8_t x, std::uint8_t y, std::uint8_t bits) {
    Byte(6);
    Byte(x);
    Byte(y);
    Byte(bits);
    return *this;
  }

  const std::string& Bytes() const { return bytes_; }

 private:
  void EffectBytes(const Effect& e) {
    Byte(e.type);
    Byte(static_cast<std::uint8_t>(e.params.size()));
    for (const std::int32_t p : e.params) I32(p);
  }
  void Byte(std::uint8_t b) { bytes_.push_back(static_cast<char>(b)); }
  void U16(std::uint16_t v) {
    Byte(static_cast<std::uint8_t>(v));
    Byte(static_cast<std::uint8_t>(v >> 8));
  }
  void I32(std::int32_t v) {
    U16(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
    U16(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16));
  }
  std::string bytes_;
};

// A light map as a dark scene sets it: colour, ambient, the leader's and the actors' factors.
const std::vector<std::int32_t> kLightParams = {255, 200, 160, 64, 256, 256, 256, 256};
const Input::ActorSpec kLeader{200, 160, 0, 0, 256, -256};
const Input::ActorSpec kLamp{320, 200, 0, 0, 120, -200};
// Steam from the sample map's roof cells (second chip field 2), and a flame at cell (12, 9) of
// four frames, two frames a step, the last held three steps.
const std::vector<std::int32_t> kSteamParams = {0, 8, 60, 20, 3, 2, 256, 4, 25, 25, 2};
const std::vector<std::int32_t> kActorAnimParams = {12, 9, 0, 0, 0, 0, 0, 4, 2, 3};

void WriteSceneEffectsSeeds(const std::filesystem::path& folder) {
  const auto write = [&folder](const std::string& name, const Input& input) {
    qrvtools::WriteSeed(folder, name, input.Bytes());
  };
  const char* const kinds[] = {"layered", "sorted", "overlay", "sorted3"};
  // clang-format off
  const char* const types[] = {
      "light",
      "wave",
      "metaball",
      "tiles",
      "ripple",
      "arms",
      "cloud",
      "weather",
      "sky",
      "fountain",
      "strip",
      "leader",
      "wanderers",
      "chiplights",
      "presets",
      "ground",
      "steam",
      "actor",
      "chains",
      "storm",
      "disc",
      "water",
      "flakes",
      "wisps",
  };
  // clang-format on
  static_assert(std::size(types) == kTypeCount);
  for (std::uint8_t kind = 0; kind < 4; ++kind) {
    for (const bool device : {false, true}) {
      for (std::uint8_t type = 0; type < kTypeCount; ++type) {
        Input input(kind, device, type == kMetaball);
        std::vector<std::int32_t> params;
        if (type == kLightMap) params = kLightParams;
        if (type == kTileAnimation) params = {0, 30};
        if (type == kChipLights) params = {0, 1, 40, 48, 32, 8};
        if (type == kLightPresets) params = {3, 2, 5, 7, 1, 0, 0, 0, 0, 15, 20, 8};
        if (type == kSpriteList) params = kSteamParams;
        if (type == kActorAnim) params = kActorAnimParams;
        input.Effects({{static_cast<TypeIndex>(type), params}}).Actors({kLeader, kLamp});
        // What the scene's script sends to set each effect going.
        if (type == kTileAnimation) input.Message(kMsg269);
        if (type == kWaveTexture) input.Message(kMsg257, 1);
        if (type == kMeshRipple) input.Message(kMsg268, 0, 1);
        if (type == kCloudLayer) input.Message(kMsg273).Message(kMsg272, 4096);
        if (type == kSkyLight) input.Message(kMsg276).Message(kMsg276).Message(kMsg276);
        if (type == kLightPresets) input.RawMessage(266, 2, 0);
        if (type == kDisc) input.RawMessage(282, 2, 0);
        // Started on the leader, then moved on to the stage with ring sources.
        if (type == kWaterSurface) {
          input.RawMessage(262, 0, 0).RawMessage(263, 0, 0).RawMessage(263, 0, 0);
          input.RawMessage(263, 0, 0);
        }
        if (type == kFallingParticles) input.RawMessage(274, 64, 0);
        input.Frames(4);
        write(std::string(types[type]) + "-" + kinds[kind] + (device ? "-device" : "-soft"), input);
      }
    }
  }

  // The metaballs through their phases: auto steps, the core, the burst, rings and glow.
  write("metaball-phases", Input(1, false, true)
                               .Effects({{kMetaball, {}}, {kLightMap, kLightParams}})
                               .Actors({kLeader})
                               .Frames(1)
                               .Jump(107'776)
                               .Frames(1, 4096)
                               .Message(kMsg258)
                               .Jump(30'720)
                               .Frames(1, 2560)
                               .Message(kMsg260)
                               .Frames(2, 30'720)
                               .Message(kMsg261)
                               .Message(kMsg259)
                               .Frames(1));
  // Stepped by message 260 to the rings (6) and the glow block (7), then faded by 259.
  Input glow(1, false, true);
  glow.Effects({{kMetaball, {}}}).Actors({kLeader});
  for (int i = 0; i < 6; ++i) glow.Message(kMsg260);
  glow.Frames(1, 2560).Message(kMsg260).Frames(3, 10'240).Message(kMsg259).Frames(2, 16'000);
  write("metaball-rings-glow", glow);
  // A tile animation armed, then a pause of 2^31 units.
  write("tiles-jump", Input(3, true)
                          .Effects({{kTileAnimation, {0, 60}}})
                          .Actors({})
                          .Message(kMsg269)
                          .Frames(1)
                          .Jump(1u << 31)
                          .Frames(2)
                          .SwitchPath()
                          .Frames(1));
  // Bad parameters: an unknown file, a rate of 0 and past the limit.
  write("tiles-bad-params", Input(1, false)
                                .Effects({{kTileAnimation, {7, 0}},
                                          {kTileAnimation, {-1, 15'361}},
                                          {kTileAnimation, {4, 15'360}}})
                                .Actors({})
                                .Message(kMsg269)
                                .Frames(2));
  // Script-like messages with address-like words and actor numbers out of range.
  write("messages-addresses",
        Input(1, true, true)
            .Effects({{kLightMap, kLightParams}, {kMetaball, {}}, {kTileAnimation, {1, 15}}})
            .Actors({kLeader, kLamp})
            .Message(kMsg8, 0x7FFF'0000, 0x1000)
            .Message(kMsg9, -1, 200, 0x4000'0000)
            .Message(kMsg10, 0x7FFF'FFF0)
            .Message(kMsg268, -5)
            .Message(kMsg268, 128)
            .Message(kMsg3)
            .Message(kMsg0)
            .RawMessage(-2'147'483'647 - 1, -1, -1)
            .Frames(2));
  // The leader's light past the fixed-point range, actors far outside the map, lights moved.
  write("light-extremes", Input(3, false)
                              .Effects({{kLightMap, {255, 255, 255, 255, 256, 1000, 256, 256}}})
                              .Actors({{200, 160, 0, 0, 1000, -256}, kLamp, kLamp})
                              .Frames(1)
                              .ActorField(0, 7, 2'147'483'647)
                              .ActorField(0, 8, -2'147'483'647 - 1)
                              .ActorField(1, 3, -2'147'483'647 - 1)
                              .ActorField(2, 4, 2'147'483'647)
                              .Frames(1)
                              .SwitchPath()
                              .Frames(1));
  // Effects added mid-scene never get Start or Prepare.
  write("added-mid-scene", Input(1, true)
                               .Effects({{kLightMap, kLightParams}})
                               .Actors({kLeader})
                               .Frames(1)
                               .AddLater({kMetaball, {}})
                               .AddLater({kTileAnimation, {0, 30}})
                               .Message(kMsg269)
                               .Message(kMsg260)
                               .Frames(2));
  // The leader on the layered map's marked row (3), moved within a cell, off the row, placed
  // relative to the view, hidden, and down to a depth near the wall's.
  Input leader(0, false);
  leader.Effects({{kLeaderOverlay, {}}}).Actors({{5, 3, 2, 0, 0, 0}}).Frames(1);
  leader.ActorField(0, 3, 87).Frames(1).ActorField(0, 4, 64).Frames(1);
  leader.ActorField(0, 4, 48).ActorField(0, 6, 0x40).Frames(1).ActorField(0, 6, 0x80).Frames(1);
  leader.ActorField(0, 6, 0).ActorField(0, 5, 17).ActorField(0, 4, 63).Frames(1);
  write("leader-marked-walk", leader);
  // Sprite lists and animated actors from sixteen zeros (as a script's AddEffect gives them),
  // with negative periods and spreads, a chip set that does not exist, two actors sharing a
  // set, and a script's message 0 without the query.
  write("steam-actor-odd-params",
        Input(2, false)
            .Effects({{kSpriteList, {}},
                      {kSpriteList, {0, -8, -60, -300, -3, 7, 99, -1, 250, 400, 1}},
                      {kActorAnim, {}},
                      {kActorAnim, {12, 9, 0, 7, 0, 0, -5, -4, -2, -9}}})
            .Actors({kLeader})
            .Frames(2)
            .Message(kMsg0, 0x6000, 0x6001)
            .Jump(0xFFFF'FF00)
            .Frames(2, 60'000));
  write("actor-shared-set", Input(0, false)
                                .Effects({{kActorAnim, kActorAnimParams},
                                          {kActorAnim, kActorAnimParams},
                                          {kActorAnim, {2, 2, 0, 1, 0, 5, 1, 3, 1, 1}}})
                                .Actors({kLeader})
                                .Frames(3)
                                .AddLater({kActorAnim, kActorAnimParams})
                                .Frames(2));
  // The chains released, dropped and laid out again, with chains and states out of range.
  Input chains(1, false);
  chains.Effects({{kSpriteChains, {}}}).Actors({kLeader});
  for (int c = 0; c < 4; ++c) chains.RawMessage(275, c, 2);
  chains.Frames(2).RawMessage(275, 1, 3).RawMessage(275, 2, 3).Frames(2, 600);
  chains.RawMessage(275, -1, 2)
      .RawMessage(275, 4, 1)
      .RawMessage(275, 1000, 3)
      .RawMessage(275, 0, 7);
  chains.RawMessage(275, 0, 1).Jump(0x8000'0000u).Frames(1).RawMessage(275, 0, 2).Frames(1, 0);
  write("chains-states", chains);
  // A passive metaball effect and the light map on a layered map.
  write("metaball-passive-layered", Input(0, true)
                                        .Effects({{kMetaball, {1}}, {kLightMap, kLightParams}})
                                        .Actors({kLeader})
                                        .Frames(2)
                                        .SwitchPath()
                                        .Frames(2));
  // The lit effects under a light map: wanderers on a quarter-speed clock (drifting in from
  // the edges), chip lights with a zero period, presets chosen out of range and in range.
  write("wanderers-lit-slow", Input(1, false)
                                  .Effects({{kLightMap, kLightParams}, {kWanderingLights, {}}})
                                  .Actors({kLeader})
                                  .Frames(4, 64)
                                  .Jump(30'720)
                                  .Frames(2, 64)
                                  .Message(kMsg8, 0x7FFF'0000, 16));
  write("chiplights-lit-extremes",
        Input(0, true)
            .Effects({{kLightMap, kLightParams},
                      {kChipLights, {1, 0, -2'147'483'647 - 1, 2'147'483'647, 2'147'483'647, 0}},
                      {kChipLights, {0, 1, 40, 48, 32, -3}}})
            .Actors({kLeader})
            .Frames(2)
            .SwitchPath()
            .Frames(2));
  write("presets-indexes", Input(3, false)
                               .Effects({{kLightPresets, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}})
                               .Actors({})
                               .RawMessage(266, -1, 0)
                               .RawMessage(266, 4, 0)
                               .RawMessage(266, 1000, 0)
                               .RawMessage(266, 3, 0)
                               .Frames(1));

  // Ground contact in its three modes: the ring of wading actors tracked by message 267 and
  // re-tinted by message 2, prints of a walking leader on marked cells, and zone tints, with
  // actor numbers out of range and a wading actor moved through the water line.
  const auto marked = [](Input& input, std::uint8_t bits) -> Input& {
    for (std::uint8_t x = 10; x < 16; ++x) {
      for (std::uint8_t y = 8; y < 12; ++y) input.MarkCell(x, y, bits);
    }
    return input;
  };
  Input wading(0, false);
  wading.Effects({{kGroundContact, {0, 0}}}).Actors({{200, 160, 0, 0, 0, 0}, kLamp});
  marked(wading, 0x30)
      .RawMessage(267, 1, 1)
      .RawMessage(267, -1, 5)
      .RawMessage(267, 1000, 0)
      .Frames(1)
      .ActorField(0, 5, -20)
      .RawMessage(2, 16, 8)
      .Frames(1)
      .ActorField(1, 4, 20'000)
      .RawMessage(2, 32, 32)
      .Frames(2, 15'360);
  write("ground-wading", wading);
  for (const std::uint8_t kind : {0, 2}) {
    Input prints(kind, false);
    prints.Effects({{kGroundContact, {1, 0, 16}}}).Actors({kLeader});
    marked(prints, 0x20).Frames(1);
    for (int step = 1; step <= 3; ++step) {
      prints.ActorField(0, 3, 200 + 5 * step).Frames(1, 4096);
    }
    prints.RawMessage(267, 0, 0).Jump(15'359).Frames(1, 1);
    write(std::string("ground-prints-") + kinds[kind], prints);
  }
  Input zones(1, false);
  zones.Effects({{kGroundContact, {2, 5, 0, 255, 64, 0, 200, 1, 3, 6}}})
      .Actors({{12, 9, 1, 1, 0, 0}, {13, 10, 3, 1, 0, 0}, {40, 40, 0, 0x4001, 0, 0}});
  marked(zones, 0xE0).Frames(1).ActorField(0, 0, 30).Frames(1).ActorField(1, 2, -7).Frames(2);
  write("ground-zones", zones);

  // Flakes asked for in numbers far beyond the pool and below zero, through a pause of hours
  // (a strong wind), and after them a message the effects later in the list must still see.
  write("flakes-counts-wind", Input(3, false)
                                  .Effects({{kFallingParticles, {}}, {kLightMap, kLightParams}})
                                  .Actors({kLeader})
                                  .RawMessage(274, 2'147'483'647, 0)
                                  .Frames(2)
                                  .Jump(0xFFFF'0000u)
                                  .Frames(2, 60'000)
                                  .RawMessage(274, -5, 0)
                                  .Frames(2)
                                  .RawMessage(13, 1, 0));
  // Wisps under the light map with the leader in the middle of the view, moved about, hidden
  // and shown, and a script's message 8.
  write("wisps-lit-leader", Input(1, false)
                                .Effects({{kWisps, {}}, {kLightMap, kLightParams}})
                                .Actors({{260, 180, 0, 0, 256, -256}})
                                .Frames(4, 1024)
                                .ActorField(0, 3, 300)
                                .Frames(4, 4096)
                                .ActorField(0, 6, 0x80)
                                .Frames(2)
                                .ActorField(0, 6, 0)
                                .Jump(0x8000'0000u)
                                .Frames(2)
                                .Message(kMsg8, 0x7FFF'0000, 16));
}

}  // namespace

QRV_SEED_WRITER("scene_effects", WriteSceneEffectsSeeds);
