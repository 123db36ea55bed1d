/*
 * Checks the LZSS coder and its reader from several sides. Fixed vectors, a golden file and
 * recorded digests pin the packed bytes; a plain model coder is run beside the real one over
 * thousands of random texts; round trips, cut streams and random streams test the reader. Code and
 * Decode do the packing and unpacking, while WalkCodes reads the raw codes itself, so properties
 * of a stream can be checked without LzssReader. The random engines have fixed seeds, so a build
 * repeats the same texts on every run.
 */
#include "game/core/save/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/save/bit_file.h"
#include "game/core/save/byte_stream.h"
#include "tests/game/core/save/lzss_model.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/temp_folder.h"

namespace {

using qrvtest::Hex;

std::string Code(const std::string& text) {
  MemorySink sink;
  LzssWriter writer;
  writer.Open(sink);
  for (const char c : text) writer.Put(static_cast<std::uint8_t>(c));
  EXPECT_TRUE(writer.Close());
  return sink.Bytes();
}

struct Decoded {
  std::string text;
  bool truncated;
};

// Unpacks until ReadByte gives a negative value. That happens at the end mark and at a cut alike,
// so Truncated is asked afterwards to tell them apart.
Decoded Decode(const std::string& stream) {
  MemorySource source(stream);
  LzssReader reader;
  reader.Open(source);
  Decoded decoded;
  for (int c = reader.ReadByte(); c >= 0; c = reader.ReadByte()) {
    decoded.text.push_back(static_cast<char>(c));
  }
  decoded.truncated = reader.Truncated();
  return decoded;
}

// The codes of a stream as the format defines them, counted, with the ring position each
// starts at.
struct CodeWalk {
  long bits = 0;
  // Also true if no code starts at position 0, so a test must look at wraps as well.
  bool literalAtEveryWrap = true;
  int wraps = 0;
};

// Follows the codes without building the text: only the lengths are needed to move the ring
// position. It starts at 1, as the model coder does, and stops at the end mark or when the bits
// run out.
CodeWalk WalkCodes(const std::string& stream) {
  MemorySource source(stream);
  BitFileReader reader;
  reader.Open(source);
  CodeWalk walk;
  int r = 1;
  for (;;) {
    const bool literal = reader.ReadBits(1) != 0;
    const std::uint32_t value = reader.ReadBits(literal ? 8 : 12);
    // A literal is a flag and 8 bits, a match a flag, 12 bits of position and 4 of length. The end
    // mark has no length, so it counts 13, and abc comes to 3 * 9 + 13 = 40 bits.
    walk.bits += literal ? 9 : 13;
    if (r == 0) {
      ++walk.wraps;
      walk.literalAtEveryWrap = walk.literalAtEveryWrap && literal;
    }
    if (!literal && value == 0) break;
    int length = 1;
    if (!literal) {
      length = static_cast<int>(reader.ReadBits(4)) + 2;
      walk.bits += 4;
    }
    r = (r + length) % kLzssRingSize;
    if (reader.Failed()) break;
  }
  return walk;
}

std::string RandomBytes(std::mt19937& random, std::size_t size, int alphabet) {
  std::string bytes(size, '\0');
  // The C++ standard fixes the numbers of this engine but not those of its distributions; the
  // recorded digests rely on the plain remainder.
  for (char& c : bytes) c = static_cast<char>(random() % alphabet);
  return bytes;
}

// Lines like those of a save text, with runs and repeats at every distance.
std::string SaveLikeText(std::mt19937& random, std::size_t size) {
  static const char* const kNames[] = {"X", "SearchX", "TextureChipLine", "Status", "Work"};
  std::string text;
  while (text.size() < size) {
    std::string name = kNames[random() % 5];
    name.resize(20, ' ');
    char value[16];
    // About six values in seven are zero, which gives the long repeats; the second draw is made
    // only for the others.
    std::snprintf(value, sizeof value, "%08x",
                  static_cast<unsigned>(random() % 7 == 0 ? random() : 0));
    text += "\t" + name + "= 0x" + value + ";\n";
    if (random() % 9 == 0) {
      // One draw after the other, so every compiler makes the same text.
      const char fill = random() % 2 ? ' ' : '\xFF';
      text.append(random() % 60, fill);
    }
  }
  text.resize(size);
  return text;
}

struct Vector {
  const char* name;
  std::string text;
  const char* bytes;
};

TEST(LzssTest, CodesTheReferenceVectors) {
  // The sizes follow from the bit counts: 18 x is 9 + 17 + 13 = 39 bits in 5 bytes, and its match
  // copies bytes that it has itself just written. The 40 bits of abc fill 5 bytes exactly and
  // still get a sixth.
  const Vector vectors[] = {
      {"empty: the end mark alone", "", "00 00"},
      {"abcabcabc: three literals and a match of 6 at 1", "abcabcabc", "B0 D8 AC 60 01 40 00 00"},
      {"18 x: one literal and an overlapping match of 17", std::string(18, 'x'), "BC 00 07 C0 00"},
      {"a literal 0xFF", "\xFF", "FF 80 00"},
      {"abc: the end mark ends on a byte boundary", "abc", "B0 D8 AC 60 00 00"},
      {"ab", "ab", "B0 D8 80 00"},
      {"blanks: zero-filled ring", std::string("  \n    "), "90 48 21 40 01 00 00 80 00 00"},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.name);
    const std::string stream = Code(v.text);
    EXPECT_EQ(Hex(stream), v.bytes);
    const Decoded decoded = Decode(stream);
    EXPECT_EQ(decoded.text, v.text);
    EXPECT_FALSE(decoded.truncated);
  }
}

// The tree walk decides which of equal matches is taken, so the packed bytes depend on it: the
// golden save text packs to the bytes kept beside it. QRV_UPDATE_GOLDEN=1 rewrites the file.
TEST(LzssTest, PacksTheGoldenSaveTextToItsGoldenBytes) {
  const std::filesystem::path folder =
      std::filesystem::path(QRV_SOURCE_DIR) / "tests/golden/save_text";
  std::ifstream textFile(folder / "small_state.txt", std::ios::binary);
  ASSERT_TRUE(textFile);
  std::ostringstream text;
  text << textFile.rdbuf();
  const std::string packed = Code(text.str());
  const std::filesystem::path golden = folder / "small_state.lzss";
  if (const char* update = std::getenv("QRV_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << packed;
    GTEST_SKIP() << "rewrote " << golden;
  }
  std::ifstream file(golden, std::ios::binary);
  ASSERT_TRUE(file) << "no golden bytes at " << golden << " (QRV_UPDATE_GOLDEN=1 writes them)";
  std::ostringstream expected;
  expected << file.rdbuf();
  EXPECT_TRUE(packed == expected.str()) << "the packed bytes differ from " << golden;
}

std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t hash = 0xCBF29CE484222325u;
  // The cast keeps bytes from 0x80 up from being sign-extended into the high bits where char is
  // signed.
  for (const char c : bytes) hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001B3u;
  return hash;
}

// Inputs that reach every branch of the tree (full matches replacing nodes, deletions of nodes
// with two children, many wraps of the ring), with the size and digest of their packed bytes.
TEST(LzssTest, PacksGeneratedTextsToTheirRecordedBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t size;
    std::uint64_t digest;
  };
  // One engine feeds the cases in list order, which a braced list guarantees. A new case that
  // draws numbers changes the texts and digests of the random cases after it.
  std::mt19937 random(29);
  std::string allValues;
  for (int round = 0; round < 40; ++round) {
    // 7 is odd, so each round holds all 256 byte values once, and the next round is the one before
    // with 1 added: 0, 7, 14, then 1, 8, 15.
    for (int b = 0; b < 256; ++b) allValues.push_back(static_cast<char>((b * 7 + round) & 255));
  }
  const Case cases[] = {
      {"random bytes", RandomBytes(random, 70000, 256), 78261, 0x2A9FED9041A5D82Fu},
      {"three values", RandomBytes(random, 70000, 3), 19810, 0x8DE63ED85A65F131u},
      {"two values", RandomBytes(random, 30000, 2), 5303, 0x1E3F1F82DC0BFB7Cu},
      {"save-like text", SaveLikeText(random, 200 * 1024), 32029, 0xB651687416F3FF5Eu},
      {"one value", std::string(130000, 'a'), 16255, 0xB8FB3DF86C840BD2u},
      {"all values", allValues, 1578, 0x7434B4D45F3F1395u},
  };
  for (const Case& c : cases) {
    const std::string packed = Code(c.text);
    EXPECT_EQ(packed.size(), c.size) << c.name;
    EXPECT_EQ(Fnv1a(packed), c.digest) << c.name;
  }
}

// Texts of every kind of repetition: runs, repeats at every distance, copies with small
// changes, several alphabets, spans that wrap the ring.
std::string VariedText(std::mt19937& random, std::size_t size) {
  std::string text;
  // Pieces are added whole, so the text can end up longer than size; the traces print its real
  // length.
  while (text.size() < size) {
    switch (random() % 7) {
      case 0:
        // The compiler may make the two draws in either order, so texts can differ between
        // compilers. That is no matter while both coders get the same text, but it rules out
        // recorded digests.
        text += RandomBytes(random, random() % 40, static_cast<int>(2 + random() % 254));
        break;
      case 1:
        text.append(random() % 50, static_cast<char>(random() % 4));
        break;
      case 2:
        // With an empty text the remainder below would divide by zero.
        if (!text.empty()) {
          const std::size_t from = random() % text.size();
          std::string copy = text.substr(from, random() % 200);
          if (!copy.empty() && random() % 2 == 0) copy[random() % copy.size()] ^= 1;
          text += copy;
        }
        break;
      case 3:
        text += SaveLikeText(random, random() % 400);
        break;
      case 4:
        // Long runs of one byte and short periods repeated past the look-ahead.
        if (random() % 4 == 0) {
          text.append(random() % 5000, static_cast<char>(random() % 256));
        } else {
          const std::string period = RandomBytes(random, 1 + random() % 6, 256);
          for (std::size_t n = random() % 300; n > 0; --n) text += period;
        }
        break;
      default:
        text += RandomBytes(random, random() % 20, 3);
        break;
    }
  }
  return text;
}

TEST(LzssTest, GivesTheModelsBytesForManyTexts) {
  std::mt19937 random(41);
  for (int round = 0; round < 60; ++round) {
    const std::size_t size = random() % 3 == 0 ? random() % 300 : random() % 40000;
    const std::string text = VariedText(random, size);
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << text.size() << " bytes");
    // Stops at the first difference. The engine runs on from round to round, so a failing round
    // can't be repeated without the rounds before it.
    ASSERT_TRUE(Code(text) == qrvtest::LzssModelCode(text));
  }
}

// Many short texts, most of them longer than the ring, so every kind of match meets the
// ring's wrap and the deletion of old positions in many orders.
TEST(LzssTest, GivesTheModelsBytesForThousandsOfShortTexts) {
  std::mt19937 random(43);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = VariedText(random, random() % 9000);
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << text.size() << " bytes");
    ASSERT_TRUE(Code(text) == qrvtest::LzssModelCode(text));
  }
}

TEST(LzssTest, ReadsMinusOneForEverAfterTheEndMark) {
  const std::string stream = Code("ab") + "trailing bytes are ignored";
  MemorySource source(stream);
  LzssReader reader;
  reader.Open(source);
  EXPECT_EQ(reader.ReadByte(), 'a');
  EXPECT_EQ(reader.ReadByte(), 'b');
  for (int i = 0; i < 5; ++i) EXPECT_EQ(reader.ReadByte(), -1);
  EXPECT_FALSE(reader.Truncated());
}

TEST(LzssTest, RoundTripsRandomAndSaveLikeTexts) {
  std::mt19937 random(11);
  // The close steps lie around 17, the longest match, and around 4096, the number of positions 12
  // bits can name.
  const std::size_t sizes[] = {0, 1, 2, 17, 18, 19, 4095, 4096, 4097, 8200, 70000, 200 * 1024};
  for (const std::size_t size : sizes) {
    for (const int alphabet : {256, 3}) {
      SCOPED_TRACE(testing::Message() << size << " bytes of " << alphabet << " values");
      const std::string text = RandomBytes(random, size, alphabet);
      const Decoded decoded = Decode(Code(text));
      EXPECT_FALSE(decoded.truncated);
      EXPECT_TRUE(decoded.text == text);
    }
    SCOPED_TRACE(testing::Message() << size << " bytes of save text");
    const std::string text = SaveLikeText(random, size);
    const Decoded decoded = Decode(Code(text));
    EXPECT_TRUE(decoded.text == text);
  }
  std::string allValues;
  for (int round = 0; round < 40; ++round) {
    for (int b = 0; b < 256; ++b) allValues.push_back(static_cast<char>((b * 7 + round) & 255));
  }
  EXPECT_TRUE(Decode(Code(allValues)).text == allValues);
}

TEST(LzssTest, TheBodyIsAlwaysOneByteMoreThanItsWholeBytes) {
  std::mt19937 random(5);
  for (const std::size_t size : {0, 1, 3, 100, 5000, 40000}) {
    for (const int alphabet : {256, 2}) {
      const std::string stream = Code(RandomBytes(random, size, alphabet));
      const CodeWalk walk = WalkCodes(stream);
      // The close writes a last byte even when no bits are left for it: 57 bits take 8 bytes, and
      // 40 take 6 instead of 5.
      EXPECT_EQ(static_cast<long>(stream.size()), walk.bits / 8 + 1) << size;
    }
  }
}

// The model shows why: its Insert returns at once for position 0 with length 0, and Emit writes
// such a length as a literal.
TEST(LzssTest, ACodeStartingAtRingPositionZeroIsALiteral) {
  // One byte value throughout: every other code is a match of 17, and the codes start at
  // position 0 after 61,440 and after 126,976 bytes.
  const std::string text(130000, 'a');
  const std::string stream = Code(text);
  const CodeWalk walk = WalkCodes(stream);
  // Without this the next check would also pass on a stream with no code at position 0.
  EXPECT_GE(walk.wraps, 2);
  EXPECT_TRUE(walk.literalAtEveryWrap);
  EXPECT_TRUE(Decode(stream).text == text);
}

TEST(LzssTest, EveryCutIsTruncatedOrLacksOnlyTheExtraZeroByte) {
  std::mt19937 random(3);
  for (const std::string& text :
       {std::string("abc"), SaveLikeText(random, 3000), RandomBytes(random, 700, 256)}) {
    const std::string stream = Code(text);
    // If the end mark fills its byte, the final byte carries no bits and can be lost: abc decodes
    // fully from 5 of its 6 bytes.
    const bool extraZero = WalkCodes(stream).bits % 8 == 0;
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
      const Decoded decoded = Decode(stream.substr(0, cut));
      if (extraZero && cut == stream.size() - 1) {
        EXPECT_FALSE(decoded.truncated);
        EXPECT_TRUE(decoded.text == text);
      } else {
        // Holds for a cut inside the end mark too, although missing bits read as zero just like
        // the mark's own.
        EXPECT_TRUE(decoded.truncated) << "cut at " << cut;
        EXPECT_TRUE(text.starts_with(decoded.text)) << "cut at " << cut;
      }
    }
  }
}

TEST(LzssTest, RandomBitsNeverReadOutsideTheRing) {
  std::mt19937 random(17);
  for (int round = 0; round < 300; ++round) {
    const std::string stream = RandomBytes(random, random() % 3000, 256);
    const Decoded decoded = Decode(stream);
    // Each code makes at most 17 bytes of at least 9 bits.
    EXPECT_LE(decoded.text.size(), stream.size() * 8 / 9 * 17 + 17);
  }
}

TEST(LzssTest, WritesAndReadsAFile) {
  qrvtest::TempFolder folder;
  const std::string path = folder.Path() + "/text.lzss";
  LzssWriter writer;
  ASSERT_TRUE(writer.Open(path));
  writer.WriteString("Level");
  writer.Endl();
  ASSERT_TRUE(writer.Close());
  LzssReader reader;
  ASSERT_TRUE(reader.Open(path));
  std::string text;
  for (int c = reader.ReadByte(); c >= 0; c = reader.ReadByte())
    text.push_back(static_cast<char>(c));
  EXPECT_EQ(text, "Level\n");
  EXPECT_FALSE(reader.Open(folder.Path() + "/missing"));
}

TEST(LzssTest, FormatsWithWidthFillJustificationAndBase) {
  MemorySink sink;
  {
    LzssWriter writer;
    writer.Open(sink);
    writer.WriteInt(-42);
    writer.Endl();
    writer.WriteInt(-2147483647 - 1);
    writer.Endl();
    writer.SetWidth(8);
    writer.SetFill('0');
    writer.Hex();
    writer.WriteInt(-1);
    // Fill and base stay set, but the width must be given anew, or 1f would come out without its
    // zeros.
    writer.SetWidth(8);
    writer.WriteInt(0x1F);
    writer.Endl();
    writer.SetFill(' ');
    writer.SetWidth(20);
    writer.Left();
    writer.WriteString("Level");
    writer.WriteString("=");  // the width was for one write only
    writer.Right();
    writer.SetWidth(4);
    writer.WriteString("ab");
    writer.SetWidth(2);
    writer.WriteString("longer than the width");
  }  // the destructor closes
  EXPECT_EQ(Decode(sink.Bytes()).text,
            "-42\n-2147483648\nffffffff0000001f\nLevel               =  ablonger than the width");
}

}  // namespace
