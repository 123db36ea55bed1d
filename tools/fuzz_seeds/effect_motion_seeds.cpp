// Seeds of the effect_motion fuzz target (its input: fuzz/effect_motion_fuzz.cpp): three header
// bytes (motion, flags, claw opening), then an effect-motion file. A boss's file of motions 0..10
// in the writer's text form played motion by motion, and files at the edges: curves of no
// length or with a repeated time, offsets past the file, a script longer than its block, a
// script that calls itself in a loop, a cut-off file and an empty one.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/battle_writers/effect_motion_builder.h"
#include "tools/fuzz_seeds/seed_writers.h"

namespace {

// Arms sway, open and close their claws, strike and loop; the body follows.
constexpr char kMotionSeedBoss[] = R"(
motion 0
unit 8 reach grip
unit 9 reach9
motion 1
unit 9 rain
motion 2
unit 8 carry
motion 3
unit 8 aim
unit 9 aim9
motion 4
motion 5
motion 6
unit 8 rain8
motion 7
unit 8 guard
unit 9 guard9
motion 8
unit 9 drop
unit 10 settle
motion 9
unit 8 fall
motion 10
unit 9 fall9
script reach
path own (240, 120) (300, 150) time (0, 0) (20, 40) (40, 100)
wait 10
path own (200, 140) time (0, 0) (30, 100)
end
script grip
claw 16 48 time (0, 0) (20, 100)
sound 0x7139
claw own 16 time (0, 0) (10, 100)
end
script reach9
path own (330, 100) time (0, 0) (40, 100)
end
script rain
sound 0x714A
path own (360, 60) (340, 80) time (0, 0) (30, 100)
call grip
wait 0
end
script carry
path own (400, 40) (460, 30) time (0, 0) (60, 50) (90, 100)
end
script aim
claw own 60 time (0, 0) (15, 100)
path own (220, 100) time (0, 0) (15, 100)
end
script aim9
path own (340, 90) time (0, 0) (15, 100)
end
script rain8
path own (150, 80) time (0, 0) (25, 100)
end
script guard
path (200, 150) (210, 140) (200, 130) time (0, 0) (30, 50) (60, 100)
sound 0x713A
loop
end
script guard9
claw 10 30 time (0, 0) (20, 100)
claw 30 10 time (0, 0) (20, 100)
loop
end
script drop
path own (330, 220) time (0, 0) (40, 100)
end
script settle
wait 20
path own (260, 180) time (0, 0) (20, 100)
end
script fall
path own (190, 260) time (0, 0) (50, 100)
end
script fall9
path own (340, 260) time (0, 0) (50, 100)
end
)";

std::string MotionSeed(std::uint8_t motion, std::uint8_t flags, std::uint8_t claw,
                       const std::vector<std::uint8_t>& file) {
  std::string bytes = {static_cast<char>(motion), static_cast<char>(flags),
                       static_cast<char>(claw)};
  bytes.append(file.begin(), file.end());
  return bytes;
}

std::vector<std::uint8_t> MotionEdgeFile(const char* edge) {
  using qrvtools::MotionWordPair;
  const std::string name = edge;
  const std::vector<MotionWordPair> path = {{100, 60}, {200, 80}};
  const std::vector<MotionWordPair> curve = {{0, 0}, {8, 100}};
  qrvtools::EffectMotionBuilder builder;
  if (name == "no-length") {
    const std::vector<MotionWordPair> none = {{0, 100}};
    builder.Group(0, 8, {"s"});
    builder.Script("s").Path(path).Time(none).Claw(10, 30).Time(none).End();
  } else if (name == "repeated-time") {
    const std::vector<MotionWordPair> twice = {{0, 0}, {4, 50}, {4, 100}};
    builder.Group(0, 8, {"s"});
    builder.Script("s").Claw(10, 30).Time(twice).Path(path).Time(twice).End();
  } else if (name == "offset-past-end") {
    builder.Group(0, 8, {"@60000"});
    builder.Group(0, 9, {"s"});
    builder.Script("s").Call("@30000").Wait(2).End();
  } else if (name == "long-script") {
    builder.Group(0, 8, {"s"});
    builder.Script("s");
    for (int i = 0; i < 40; ++i) builder.Path(path).Time(curve);
    builder.End();
  } else if (name == "calls-itself") {
    builder.Group(0, 8, {"s", "s"});
    builder.Script("s").Call("s").Wait(1).Loop().End();
  } else if (name == "timing-alone") {
    builder.Group(0, 10, {"s"});
    builder.Script("s").Time(curve).Path(path).Word(99).Loop();
  }
  return builder.Build();
}

void WriteEffectMotionSeeds(const std::filesystem::path& folder) {
  const std::vector<std::uint8_t> boss = qrvtools::WriteEffectMotionText(kMotionSeedBoss);
  for (std::uint8_t motion = 0; motion <= 10; ++motion) {
    qrvtools::WriteSeed(folder, "boss-" + std::to_string(motion), MotionSeed(motion, 0, 16, boss));
  }
  qrvtools::WriteSeed(folder, "boss-7-deferred", MotionSeed(7, 1, 16, boss));
  qrvtools::WriteSeed(folder, "boss-8-still-time", MotionSeed(8, 3, 0, boss));
  qrvtools::WriteSeed(folder, "boss-0-far-scroll", MotionSeed(0, 4, 200, boss));
  for (const char* edge : {"no-length", "repeated-time", "offset-past-end", "long-script",
                           "calls-itself", "timing-alone"}) {
    qrvtools::WriteSeed(folder, edge, MotionSeed(0, 3, 24, MotionEdgeFile(edge)));
  }
  std::vector<std::uint8_t> cut = boss;
  cut.resize(cut.size() / 2);
  qrvtools::WriteSeed(folder, "boss-cut", MotionSeed(3, 0, 16, cut));
  qrvtools::WriteSeed(folder, "empty", MotionSeed(0, 0, 0, {}));
}

}  // namespace

QRV_SEED_WRITER("effect_motion", WriteEffectMotionSeeds);
