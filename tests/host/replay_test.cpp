// The recorded-input file of whole-game checks and the frame checksum.
#include "host/replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = host::ReplayEvent::Kind;

// Seven lines of text yield five events, since the comment line, the blank line and the remark
// after the first key make none. 0xD0 and 208 are the same scan code, so hexadecimal and decimal
// must both be read. Two events share frame 71: equal frames are accepted and stay in text order.
TEST(Replay, EveryKindOfLineInFrameOrder) {
  std::vector<host::ReplayEvent> events;
  std::string error;
  ASSERT_TRUE(host::ParseReplay(
      "# a comment\n\n60 key 0xD0 down  # down\n62 key 208 up\n70 pointer -5 290\n"
      "71 button 3 down\n71 close\n",
      events, error))
      << error;
  // This has to stop the test on a mismatch, because the loop below indexes the five expected rows
  // by position in events.
  ASSERT_EQ(events.size(), 5u);
  const struct {
    std::uint64_t frame;
    Kind kind;
    std::int32_t a, b;
    bool down;
  } expected[] = {{60, Kind::kKey, 0xD0, 0, true},
                  {62, Kind::kKey, 0xD0, 0, false},
                  {70, Kind::kPointer, -5, 290, false},
                  {71, Kind::kButton, 3, 0, true},
                  {71, Kind::kClose, 0, 0, false}};
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].frame, expected[i].frame) << i;
    EXPECT_EQ(events[i].kind, expected[i].kind) << i;
    EXPECT_EQ(events[i].a, expected[i].a) << i;
    EXPECT_EQ(events[i].b, expected[i].b) << i;
    EXPECT_EQ(events[i].down, expected[i].down) << i;
  }
}

TEST(Replay, AMalformedLineIsNamedAndNothingIsKept) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"key 28 down\n", "line 1: a frame number first"},
      {"1 key 0 down\n", "line 1: a scan code 1..255"},
      {"1 key 0x100 down\n", "line 1: a scan code 1..255"},
      {"1 key 28 pressed\n", "line 1: down or up last"},
      {"1 button 4 up\n", "line 1: a button 0..3"},
      {"1 pointer 1\n", "line 1: not an event"},
      {"1 close now\n", "line 1: not an event"},
      {"1 pointer 1 2 3\n", "line 1: not an event"},
      {"1 pointer 1 2 3 x\n", "line 1: a mouse movement"},
      {"1 wheel\n", "line 1: not an event"},
      {"1 wheel 1e3\n", "line 1: a wheel turn"},
      {"-1 close\n", "line 1: a frame number first"},
      {"10 close\n# fine\n5 key 28 up\n", "line 3: frames out of order"},
  };
  for (const auto& c : cases) {
    // The vector starts with one event, so both clearing it and adding to it on failure would show
    // in the size. The last case has a well-formed first line that must not be added either.
    std::vector<host::ReplayEvent> events(1);
    std::string error;
    EXPECT_FALSE(host::ParseReplay(c.text, events, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(events.size(), 1u) << c.text;
  }
}

// What a recording writes reads back as the same events: a recorded run replays.
TEST(Replay, RecordedLinesReadBackAsTheSameEvents) {
  // Rows that stop early leave the remaining fields at their defaults, and the loop at the end
  // compares those as well.
  std::vector<host::ReplayEvent> written(6);
  written[0] = {3, Kind::kKey, 0xC8, 0, true};
  written[1] = {3, Kind::kKey, 0x1C, 0, false};
  // With moves set, the line carries dx and dy after the position, giving "5 pointer 320 -4 -7
  // 12".
  written[2] = {5, Kind::kPointer, 320, -4, false, true, -7, 12};
  written[3] = {5, Kind::kButton, 1, 0, true};
  written[4] = {9, Kind::kWheel, -240};
  written[5] = {12, Kind::kClose};
  std::string text;
  // FormatReplayEvent returns the line without its newline, so whoever writes the recording has to
  // add it.
  for (const host::ReplayEvent& event : written) text += host::FormatReplayEvent(event) + "\n";
  EXPECT_EQ(text,
            "3 key 0xC8 down\n3 key 0x1C up\n5 pointer 320 -4 -7 12\n5 button 1 down\n"
            "9 wheel -240\n12 close\n");
  std::vector<host::ReplayEvent> read;
  std::string error;
  ASSERT_TRUE(host::ParseReplay(text, read, error)) << error;
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].frame, written[i].frame) << i;
    EXPECT_EQ(read[i].kind, written[i].kind) << i;
    EXPECT_EQ(read[i].a, written[i].a) << i;
    EXPECT_EQ(read[i].b, written[i].b) << i;
    EXPECT_EQ(read[i].down, written[i].down) << i;
    EXPECT_EQ(read[i].moves, written[i].moves) << i;
    EXPECT_EQ(read[i].dx, written[i].dx) << i;
    EXPECT_EQ(read[i].dy, written[i].dy) << i;
  }
}

TEST(Replay, FrameSumsAreTheZipCrc32) {
  // 0xCBF43926 is the usual check value of CRC-32 over these nine digits; another polynomial or
  // bit order would miss it.
  EXPECT_EQ(host::Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(host::Crc32("", 0), 0u);
}

}  // namespace
