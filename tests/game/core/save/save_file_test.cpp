#include "game/core/save/save_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/base/exceptions.h"
#include "game/core/save/file_error_text.h"
#include "game/core/save/lzss.h"
#include "game/core/save/save_name.h"
#include "tests/game/core/damaged_saves.h"
#include "tests/game/core/save_fixture.h"
#include "tests/support/hex_bytes.h"
#include "tests/support/stderr_capture.h"

namespace {

using qrvtest::Hex;
using qrvtest::SameState;
using qrvtest::SaveTest;

// The code a call throws, nothing when it returns.
template <typename Call>
std::optional<int> Thrown(Call call) {
  try {
    call();
  } catch (const FileException& e) {
    return e.code;
  }
  return std::nullopt;
}

class SaveFileTest : public SaveTest {
 protected:
  std::string SlotPath(int slot) { return *SaveFileName(slot); }

  std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }

  void PutFile(int slot, const std::string& bytes) {
    std::filesystem::create_directories(SaveFolder);
    std::ofstream(SlotPath(slot), std::ios::binary) << bytes;
  }

  std::string FileBytes(const GameState& state) {
    MemorySink sink;
    WriteSaveStream(sink, state);
    return sink.Bytes();
  }

  std::vector<std::string> SaveFolderEntries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(SaveFolder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // A state whose text does not pack small: flags and work values of every kind.
  void FillState(GameState& s) {
    std::uint32_t x = 12345;
    const auto next = [&x] { return x = x * 1103515245 + 12345; };
    for (std::uint8_t& flag : s.GlobalFlag) flag = static_cast<std::uint8_t>(next() >> 24);
    for (std::int32_t& word : s.Work) word = static_cast<std::int32_t>(next());
    s.TownNo = 7;
    s.Party.CharacterStatus[0].Level = 12;
    s.Party.Who[0] = 4;
    s.Party.Command[4] = 2;
    s.Inventory.Add(9, 3, true);
    s.ActorCount = 3;
    for (int i = 0; i < 3; ++i) {
      s.Actor[i].X = static_cast<std::int32_t>(next());
      s.Actor[i].SyncActor = -1;
    }
    s.SEVCCount = 2;
    std::strcpy(s.MapName, "\xB2\xDD map");
  }
};

TEST_F(SaveFileTest, WritesTheHeaderLineThenTheBody) {
  state_->Party.CharacterStatus[0].Level = 12;
  state_->TownNo = 7;  // "ab"
  const std::string file = FileBytes(*state_);
  EXPECT_EQ(Hex(file.substr(0, 14)), "51 52 56 43 20 31 32 20 22 61 62 22 0A 0A");
  GameState* loaded = NewState();
  MemorySource source(file);
  ReadSaveStream(source, *loaded);
  EXPECT_TRUE(SameState(*loaded, *state_));
}

TEST_F(SaveFileTest, SavesAndLoadsThroughTheSlotsFile) {
  FillState(*state_);
  WriteSaveFile(13, *state_);
  EXPECT_EQ(SaveFolderEntries(), std::vector<std::string>{"015.sav"});
  GameState* loaded = NewState();
  LoadSaveFile(*loaded, 13);
  EXPECT_TRUE(SameState(*loaded, *state_));

  // A second save replaces the file and leaves nothing beside it.
  state_->Dalm = 99;
  WriteSaveFile(13, *state_);
  EXPECT_EQ(SaveFolderEntries(), std::vector<std::string>{"015.sav"});
  LoadSaveFile(*loaded, 13);
  EXPECT_EQ(loaded->Dalm, 99);
}

// The header, two line feeds and the end mark alone, as another coder of the format writes an
// empty text; at the title the cleared statuses hold equipment key 0, which no item has.
TEST_F(SaveFileTest, LoadsAHandMadeFileWithAnEmptyTextInEveryMode) {
  PutFile(0, std::string("QRVC 0 \"\"\n\n\x00\x00", 13));
  const struct {
    const char* name;
    bool hooks;
    int mode;
  } modes[] = {{"field", true, kModeField}, {"title", true, kModeTitle}, {"no game", false, 0}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    hooks_.mode = m.mode;
    SetGameHooks(m.hooks ? &hooks_ : nullptr);
    state_->Dalm = 5;
    ASSERT_EQ(Thrown([&] { LoadSaveFile(*state_, 0); }), std::nullopt);
    EXPECT_TRUE(SameState(*state_, *NewState()));
    std::set<int> nodes;
    for (int node = state_->FreeStack; node != -1; node = state_->ScriptStack[node].next) {
      ASSERT_TRUE(nodes.insert(node).second);
    }
    EXPECT_EQ(nodes.size(), 1024u);
  }
}

struct Header {
  const char* name;
  std::string bytes;
  std::optional<int> code;  // thrown by both readers
  int level;
  const char* place;
};

TEST_F(SaveFileTest, BothReadersTakeTheSameHeadersAndRefuseTheSameOnes) {
  const Header headers[] = {
      {"as written", "QRVC 12 \"ab\"\n\n", {}, 12, "ab"},
      {"carriage returns", "QRVC 3 \"Town\"\r\n\r\n", {}, 3, "Town"},
      {"a place number", "QRVC 1 \"5\"\r\n\r\n", {}, 1, "Fifth"},
      {"a place number with letters after it", "QRVC 1 \"07x\"\n\n", {}, 1, "ab"},
      {"white space and control bytes before the quote", "QRVC \t 40 \x01\t\"\"\n\n", {}, 40, ""},
      {"15 bytes of place", "QRVC 1 \"FifteenLetters!\"\n\n", {}, 1, "FifteenLetters!"},
      {"another magic", "QRVX 1 \"\"\n\n", 2, 0, ""},
      {"a short magic", "QRV 1 \"\"\n\n", 2, 0, ""},
      {"no level", "QRVC \"\"\n\n", 2, 0, ""},
      {"a level too large", "QRVC 99999999999 \"\"\n\n", 2, 0, ""},
      {"a letter before the quote", "QRVC 1 x\"\"\n\n", 2, 0, ""},
      {"a byte above 0x7F before the quote", "QRVC 1 \xA0\"\"\n\n", 2, 0, ""},
      {"16 bytes of place", "QRVC 1 \"SixteenLetters!!\"\n\n", 2, 0, ""},
      {"a place number past the table", "QRVC 1 \"999\"\n\n", 2, 0, ""},
      {"a place number far past the table", "QRVC 1 \"99999999999999\"\n\n", 2, 0, ""},
      {"one line end", "QRVC 1 \"\"\n", 2, 0, ""},
      {"a carriage return alone", "QRVC 1 \"\"\r\r\n", 2, 0, ""},
      {"an unclosed place", "QRVC 1 \"ab", 2, 0, ""},
      {"empty", "", 2, 0, ""},
  };
  for (const Header& h : headers) {
    SCOPED_TRACE(h.name);
    PutFile(0, h.bytes + std::string("\x00\x00", 2));
    char place[16];
    std::memset(place, '?', sizeof place);
    int level = -1;
    EXPECT_EQ(Thrown([&] { level = ReadSaveHeader(place, 0); }), h.code);
    EXPECT_EQ(Thrown([&] { LoadSaveFile(*state_, 0); }), h.code);
    if (!h.code) {
      EXPECT_EQ(level, h.level);
      EXPECT_STREQ(place, h.place);
    }
  }
}

TEST_F(SaveFileTest, AMissingFileIsCodeZero) {
  EXPECT_EQ(Thrown([&] { LoadSaveFile(*state_, 3); }), 0);
  char place[16];
  EXPECT_EQ(Thrown([&] { ReadSaveHeader(place, 3); }), 0);
  EXPECT_FALSE(std::filesystem::exists(SaveFolder));  // a load never makes the folder
}

TEST_F(SaveFileTest, ASaveMakesAMissingSaveFolderWithItsParents) {
  SaveFolder = folder_.Path() + "/a/b/saves";
  WriteSaveFile(1, *state_);
  EXPECT_TRUE(std::filesystem::exists(SaveFolder + "/001.sav"));
}

TEST_F(SaveFileTest, CopiesOneSlotOverAnother) {
  EXPECT_TRUE(CopySaveFile(0, 0));
  EXPECT_FALSE(std::filesystem::exists(SaveFolder));
  EXPECT_FALSE(CopySaveFile(0, 1));  // no file to copy

  FillState(*state_);
  WriteSaveFile(1, *state_);
  PutFile(0, "old");
  EXPECT_TRUE(CopySaveFile(0, 1));
  EXPECT_EQ(ReadFile(SlotPath(0)), ReadFile(SlotPath(1)));
  EXPECT_EQ(SaveFolderEntries(), (std::vector<std::string>{"000.sav", "001.sav"}));
}

// A save that runs out of room throws 1 and leaves the previous save as it was.
TEST_F(SaveFileTest, AFailedSaveKeepsThePreviousSave) {
  WriteSaveFile(0, *state_);
  const std::string previous = ReadFile(SlotPath(0));
  FillState(*state_);
  constexpr rlim_t kLimit = 1024;
  ASSERT_GT(FileBytes(*state_).size(), kLimit);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {kLimit, kLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::optional<int> code = Thrown([&] { WriteSaveFile(0, *state_); });
    _exit(code ? 10 + *code : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 11);
  EXPECT_EQ(ReadFile(SlotPath(0)), previous);
  EXPECT_EQ(SaveFolderEntries(), std::vector<std::string>{"000.sav"});
}

// The last byte is written by the close, and its failure counts.
TEST_F(SaveFileTest, ASinkThatFailsOnItsLastByteIsCodeOne) {
  const std::size_t size = FileBytes(*state_).size();
  for (const std::size_t room : {size - 1, size / 2, std::size_t{0}}) {
    MemorySink sink(room);
    EXPECT_EQ(Thrown([&] { WriteSaveStream(sink, *state_); }), 1) << room;
  }
  MemorySink sink(size);
  EXPECT_EQ(Thrown([&] { WriteSaveStream(sink, *state_); }), std::nullopt);
}

// A save cut anywhere is refused; only a cut of the extra 0x00 after an end mark that
// ended on a byte boundary loses nothing. The cuts are spread over four runs.
class CutSaveTest : public SaveFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(CutSaveTest, ACutSaveIsRefusedNeverLoadedInPart) {
  FillState(*state_);
  const std::string file = FileBytes(*state_);
  const SaveLogHook previous = SetSaveLogHook([](const char*) {});
  GameState* loaded = NewState();
  for (std::size_t cut = GetParam(); cut < file.size(); cut += 4) {
    MemorySource source(std::string_view(file).substr(0, cut));
    loaded->Clear();
    const std::optional<int> code = Thrown([&] { ReadSaveStream(source, *loaded); });
    if (!code) {
      EXPECT_EQ(cut, file.size() - 1);
      EXPECT_EQ(file.back(), '\0');
      EXPECT_TRUE(SameState(*loaded, *state_));
    } else {
      EXPECT_EQ(*code, 2) << "cut at " << cut;
    }
  }
  SetSaveLogHook(previous);
}

INSTANTIATE_TEST_SUITE_P(EveryFourthByte, CutSaveTest, ::testing::Range(0, 4));

// The header holds at most 15 bytes of place name and never half a character.
TEST_F(SaveFileTest, CutsLongPlaceNamesSoTheSaveStaysReadable) {
  const struct {
    int town;
    std::string written;
  } cases[] = {{3, std::string(qrvtest::kSixteenByteName, 14)},
               {4, "FifteenLetters!"},
               {6, "ABCDEFGHIJKLMN"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.town);
    state_->TownNo = c.town;
    const std::string file = FileBytes(*state_);
    EXPECT_EQ(file.substr(0, 11 + c.written.size()), "QRVC 1 \"" + c.written + "\"\n\n");
    WriteSaveFile(2, *state_);
    GameState* loaded = NewState();
    LoadSaveFile(*loaded, 2);
    EXPECT_EQ(loaded->TownNo, c.town);
    char place[16];
    EXPECT_EQ(ReadSaveHeader(place, 2), 1);
    EXPECT_EQ(std::string(place), c.written);
  }
  // A place number naming the 16-byte place: 15 bytes and the NUL.
  PutFile(0, std::string("QRVC 1 \"3\"\n\n\x00\x00", 14));
  char place[16];
  ReadSaveHeader(place, 0);
  EXPECT_EQ(std::memcmp(place, qrvtest::kSixteenByteName, 15), 0);
  EXPECT_EQ(place[15], '\0');
}

// Paths are as long as the system allows.
TEST_F(SaveFileTest, TakesASaveFolderOfAThousandCharacters) {
  std::string folder = folder_.Path();
  while (folder.size() < 1000) folder += "/" + std::string(99, 'd');
  SaveFolder = folder;
  FillState(*state_);
  const std::optional<int> code = Thrown([&] { WriteSaveFile(5, *state_); });
  if (code) {
    EXPECT_EQ(*code, 0);
    return;
  }
  GameState* loaded = NewState();
  LoadSaveFile(*loaded, 5);
  EXPECT_TRUE(SameState(*loaded, *state_));
}

// What the game allowed survives: 65 ordinary kinds, the 65th added past the limit.
TEST_F(SaveFileTest, KeepsItemsPastTheKindLimit) {
  for (int key = 100; key < 164; ++key) ASSERT_TRUE(state_->Inventory.Add(key, 1, true));
  ASSERT_FALSE(state_->Inventory.Add(164, 1, true));
  ASSERT_TRUE(state_->Inventory.Add(164, 2, false));
  ASSERT_TRUE(state_->Inventory.Add(400, 1, true));
  WriteSaveFile(0, *state_);
  GameState* loaded = NewState();
  LoadSaveFile(*loaded, 0);
  EXPECT_EQ(loaded->Inventory.kinds, 65);
  EXPECT_EQ(loaded->Inventory.Count(164), 2);
  EXPECT_EQ(loaded->Inventory.Count(400), 1);
  EXPECT_TRUE(SameState(*loaded, *state_));
}

TEST_F(SaveFileTest, LoadsTheLearnedValuesAsZero) {
  state_->LearnedChr = 3;
  state_->LearnedMagic = 101;
  WriteSaveFile(0, *state_);
  GameState* loaded = NewState();
  LoadSaveFile(*loaded, 0);
  EXPECT_EQ(loaded->LearnedChr, 0);
  EXPECT_EQ(loaded->LearnedMagic, 0);
}

// A LOG_ID with '/' names no file: every operation on the slots it prefixes refuses.
TEST_F(SaveFileTest, ASlotWithoutAFileNameIsRefused) {
  const qrvtest::ScopedLogId logId("../x");
  char place[16];
  EXPECT_EQ(Thrown([&] { WriteSaveFile(0, *state_); }), 0);
  EXPECT_EQ(Thrown([&] { LoadSaveFile(*state_, 0); }), 0);
  EXPECT_EQ(Thrown([&] { ReadSaveHeader(place, 0); }), 0);
  EXPECT_FALSE(CopySaveFile(0, 88));
  EXPECT_FALSE(DeleteSaveFile(0));
  WriteSaveFile(88, *state_);  // no prefix above 87
  EXPECT_EQ(SaveFolderEntries(), std::vector<std::string>{"110.sav"});
}

// A failed load names the file, where the reading stopped and why, in one line, and leaves the
// file as it was.
TEST_F(SaveFileTest, AFailedLoadSaysWhichFileWhereAndWhy) {
  FillState(*state_);
  const std::string good = FileBytes(*state_);
  const std::vector<qrvtest::DamagedSave> damaged = qrvtest::DamagedSaves(good);
  const std::string reasons[] = {
      "bad save header at byte 0: no QRVC mark",
      "save file ends at byte " + std::to_string(good.size() / 2) + " before its end mark",
      "parse error at line 421 of the save text: a byte 0xFF that starts no token",
      "bad save header at byte 0: the file is empty",
  };
  ASSERT_EQ(damaged.size(), std::size(reasons));
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(damaged[i].name);
    PutFile(0, damaged[i].bytes);
    qrvtest::StderrCapture capture;
    EXPECT_EQ(Thrown([&] { LoadSaveFile(*NewState(), 0); }), 2);
    EXPECT_EQ(capture.Text(), "qrvwin: cannot load " + SlotPath(0) + ": " + reasons[i] + "\n");
    EXPECT_EQ(ReadFile(SlotPath(0)), damaged[i].bytes);
  }
  // A slot that cannot be read at all gives the system's reason; a slot never saved, nothing.
  std::filesystem::remove(SlotPath(0));
  std::filesystem::create_directory(SlotPath(0));
  std::filesystem::create_directory(SaveFolder + "/001.sav");
  qrvtest::StderrCapture capture;
  EXPECT_EQ(Thrown([&] { LoadSaveFile(*state_, 0); }), 2);
  EXPECT_EQ(Thrown([&] { LoadSaveFile(*state_, 2); }), 0);
  EXPECT_EQ(capture.Text(), "qrvwin: cannot load " + SlotPath(0) + ": Is a directory\n");
}

// The text's line is counted over the whole text, and a second line of the text is named.
TEST_F(SaveFileTest, AParseErrorNamesTheLineOfTheText) {
  MemorySink sink;
  sink.Write(std::string_view("QRVC 1 \"\"\n\n"));
  LzssWriter writer;
  writer.Open(sink);
  for (const char c : std::string_view("Global {\n  Dalm = 1;\n\n  Dalm 2;\n}\n"))
    writer.Put(static_cast<std::uint8_t>(c));
  ASSERT_TRUE(writer.Close());
  MemorySource source(sink.Bytes());
  qrvtest::StderrCapture capture;
  EXPECT_EQ(Thrown([&] { ReadSaveStream(source, *state_); }), 2);
  EXPECT_EQ(capture.Text(),
            "parse error at line 4 of the save text: expected '=', found a number\n");
}

// A save that fails names the file and the reason in one line; the folder is left without a
// stray file. Each way fails for root too: read-only modes do not stop root.
TEST_F(SaveFileTest, AFailedSaveSaysWhichFileAndWhy) {
  std::filesystem::create_directories(folder_.Path());
  std::ofstream(folder_.Path() + "/plain") << "a file, not a folder";
  SaveFolder = folder_.Path() + "/plain/saves";
  {
    qrvtest::StderrCapture capture;
    EXPECT_EQ(Thrown([&] { WriteSaveFile(0, *state_); }), 0);
    EXPECT_EQ(Thrown([&] { WriteSaveFile(9, *state_); }), 0);
    EXPECT_EQ(capture.Text(), "qrvwin: cannot save " + SlotPath(0) + ": Not a directory\n" +
                                  "qrvwin: cannot save " + SlotPath(9) + ": Not a directory\n");
  }
  // A folder where the slot's file belongs cannot be replaced.
  SaveFolder = folder_.Path() + "/saves";
  std::filesystem::create_directories(SlotPath(0));
  WriteSaveFile(1, *state_);
  {
    qrvtest::StderrCapture capture;
    EXPECT_EQ(Thrown([&] { WriteSaveFile(0, *state_); }), 1);
    EXPECT_FALSE(CopySaveFile(0, 1));
    EXPECT_EQ(capture.Text(), "qrvwin: cannot save " + SlotPath(0) + ": Is a directory\n" +
                                  "qrvwin: cannot save " + SlotPath(0) + ": Is a directory\n");
  }
  EXPECT_EQ(SaveFolderEntries(), (std::vector<std::string>{"000.sav", "001.sav"}));
  // A slot without a file name.
  const qrvtest::ScopedLogId logId("../x");
  qrvtest::StderrCapture capture;
  EXPECT_EQ(Thrown([&] { WriteSaveFile(0, *state_); }), 0);
  EXPECT_EQ(capture.Text(),
            "qrvwin: cannot save slot 0: LOG_ID holds a '/', so it names no file\n");
}

// What a save killed before its rename left goes with the next save to the folder; the file of
// a save under way in a running process stays.
TEST_F(SaveFileTest, ASaveRemovesWhatAnInterruptedSaveLeft) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string dead = "000.sav.tmp-" + std::to_string(child) + "-0";
  const std::string live = "000.sav.tmp-" + std::to_string(getpid()) + "-0";
  const std::string other = "000.sav.tmp-" + std::to_string(child) + "-0.old";
  std::filesystem::create_directories(SaveFolder);
  for (const std::string& name : {dead, live, other}) {
    std::ofstream(SaveFolder + "/" + name) << "partial";
  }
  WriteSaveFile(3, *state_);
  std::vector<std::string> expected = {"003.sav", live, other};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(SaveFolderEntries(), expected);
}

TEST(FileErrorTextTest, GivesTheStoredNoticeAndItsGbkForm) {
  const struct {
    int code;
    const char* stored;
    const char* display;
  } cases[] = {
      {0,
       "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC9\x8E\xB8"
       "\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42",
       "\xA5\xD5\xA5\xA1\xA5\xA4\xA5\xEB\xA4\xCE\xA5\xAA\xA9\x60\xA5\xD7\xA5\xF3\xA4\xCB\xCA\xA7"
       "\x94\xA1\xA4\xB7\xA4\xDE\xA4\xB7\xA4\xBF\xA1\xA3"},
      {1,
       "\x83\x68\x83\x89\x83\x43\x83\x75\x82\xCC\x97\x65\x97\xCA\x82\xAA\x91\xAB\x82\xE8\x82\xDC"
       "\x82\xB9\x82\xF1\x81\x42",
       "\xA5\xC9\xA5\xE9\xA5\xA4\xA5\xD6\xA4\xCE\xC8\xDD\xC1\xBF\xA4\xAC\xD7\xE3\xA4\xEA\xA4\xDE"
       "\xA4\xBB\xA4\xF3\xA1\xA3"},
      {2,
       "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD"
       "\x81\x42",
       "\xD5\x69\xA4\xDF\xDE\x7A\xA4\xDF\xA4\xCB\xCA\xA7\x94\xA1\xA4\xB7\xA4\xDE\xA4\xB7\xA4\xBF"
       "\xA1\xA3"},
      {7,
       "\x83\x47\x83\x89\x81\x5B\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42",
       "\xA5\xA8\xA5\xE9\xA9\x60\xA4\xAC\xB0\x6B\xC9\xFA\xA4\xB7\xA4\xDE\xA4\xB7\xA4\xBF\xA1\xA3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(FileErrorText(c.code)), Hex(c.stored)) << c.code;
    EXPECT_EQ(Hex(FileErrorDisplayText(c.code)), Hex(c.display)) << c.code;
  }
  EXPECT_STREQ(FileErrorText(-1), FileErrorText(7));
}

}  // namespace
