#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/contracts/screen_records.h"
#include "tests/support/metaball_model.h"
#include "tests/support/pixel_model.h"
#include "tests/support/pixel_random.h"

// An owner of metaballs for tests and benchmarks, laid out as the scene effect lays out its
// own: 48-byte ball records that begin with the driver's 20-byte prefix, the array of ball
// pointers, a work array, the tables and the area. The 28 bytes after each prefix and the
// work array's entries past `count` are canaries.

namespace pixel_model {

class MetaballScene {
 public:
  static constexpr int kOwnerBytes = 28;
  static constexpr int kExtraActive = 8;
  struct Record {
    MetaballBall ball;
    std::uint8_t owner[kOwnerBytes];
  };
  static_assert(sizeof(Record) == 48);

  // `count` zeroed ball prefixes and canaries drawn from `canarySeed`; empty tables.
  MetaballScene(int count, std::uint32_t canarySeed);
  MetaballScene(MetaballScene&&) = default;
  MetaballScene& operator=(MetaballScene&&) = default;
  MetaballScene(const MetaballScene&) = delete;
  MetaballScene& operator=(const MetaballScene&) = delete;

  int size() const { return static_cast<int>(records_.size()); }
  // Ball `i` in the order the scene made them.
  MetaballBall& ball(int i) { return records_[i].ball; }
  // The balls array the call sorts.
  std::vector<MetaballBall*>& balls() { return balls_; }
  const std::vector<MetaballBall*>& balls() const { return balls_; }
  const std::vector<MetaballBall*>& active() const { return active_; }

  // The record of a call into `dst`; its count is `count` unless set otherwise.
  MetaballParams Params(LockInfo* dst);

  // Every record's prefix, in the order the scene made them.
  std::vector<MetaballBall> Prefixes() const;
  // The canaries after every prefix and past the work array's `count` entries are unchanged.
  ::testing::AssertionResult Check() const;
  // The balls array, the prefixes and the filled work entries are what the model said, and
  // the canaries are unchanged.
  ::testing::AssertionResult Matches(const MetaballOutcome& expected) const;

  int count;
  RECT area{};
  std::vector<std::uint16_t> spans = std::vector<std::uint16_t>(512);
  std::vector<std::int16_t> profile = std::vector<std::int16_t>(256);
  std::vector<std::uint16_t> palette = std::vector<std::uint16_t>(32);
  std::vector<std::uint8_t> paletteMask = std::vector<std::uint8_t>(32);

 private:
  std::vector<Record> records_;
  std::vector<std::uint8_t> canaries_;
  std::vector<MetaballBall*> balls_;
  std::vector<MetaballBall*> active_;
  std::vector<MetaballBall*> activeCanaries_;
};

// The scene effect's tables: round spans, a bell-shaped falloff, levels 0..11 hidden and
// 12..31 drawn, and a palette whose entry k is the grey (k, k, k) of the layout.
void EffectTables(MetaballScene& scene, Layout layout);

// A valid scene for a target of `width` x `height` pixels: sizes at least 1, an area inside
// columns 0..640 and the target's rows, spans inside 0..256.
MetaballScene RandomScene(PixelRandom& random, Layout layout, int width, int height);

// The effect's orbit: a ball of 150 at the centre of the view (16, 16)-(528, 336), four of 48
// on the orbit and four between them, intensities 86..150, with the effect's tables.
MetaballScene OrbitScene(Layout layout);

}  // namespace pixel_model
