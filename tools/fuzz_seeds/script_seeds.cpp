// Seeds of the script fuzz targets: scene files from the scene writer (the first byte chooses
// the entry), test-table code for the engine, assembler sources and their bytes.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fuzz_seeds/seed_text.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/scene_writer/scene_source.h"
#include "tools/script_asm/script_asm.h"

namespace {

// Also the first element of kScriptSources, so an edit here changes the scene seeds, source-0 and
// possibly the bytes seeds. BuildSceneFile must accept it, or WriteSceneSeeds throws and writes
// nothing.
constexpr char kScene[] = R"(
.scene 1, 0x3001, 0x3002, 0x3003, 17, 2
.string "Field"
.string "second"
.entry 5, 3, 2, 4, 0, 20, 0, 12, chips, patterns, init, enter, move
.entry 5, 3, 2, 4, 0x8005, 20, 0x8003, 12, chips, patterns, 0, enter, move
.actor 10, 11, 1, 2, 3, 0x20, move, talk
.actor 12, 13, 0, 6, 1, 0, move, 0
.trigger -1, 7, -1, 0x13, 2, 3, init
.trigger 4, 5, 0, 0, 1, 1, talk
.zone 3, 0x11, 0xFFFF, enter
init:   SetFlag 5, [1 =]
        Return
enter:  If [(GetFlag 100)], done
        SetWork 3, [2 +=]
done:   Return
move:   Yield
        Jump move
talk:   PanelSetMessage "hello"
        Return
chips:  .chips 0, -1, 1, -2, 2, 0x41
patterns: .patterns 0, 3, 1, 71
)";

// The position of a source gives its file name in WriteAsmSeeds, so new sources belong at the end.
// Doubled backslashes leave escapes such as \n and \x81 for the assembler to read.
const char* const kScriptSources[] = {
    kScene,
    "start: Switch [(GetValue 15)], 0 => start, 3 => end_, end_\nend_: Return\n",
    "ChoiceWindow 1, 2, 3, 4, -1, \"yes\", \"no\"\nOpenShop 1, 2\nSetValue 0\nSetValue 5, [7 =]\n",
    "SetActorField self, 38\nSetActorField stack(2), 3, [1 +=]\n"
    "BattleOp battle(0), 4, 1, 2, 3, 4, 5, 6, 7, -8, [3 4 + 2 *]\n",
    "CallActorThread 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11\nop6 3\nop117\n"
    ".equ N, 3\n.u8 N, -1\n.fill 3, 7\n.align 4\n.text \"a\\nb\\x81\"\n",
};

void WriteSceneSeeds(const std::filesystem::path& folder) {
  Bytes scene;
  std::string errors;
  if (!qrvtools::BuildSceneFile(kScene, "seed.qs", scene, errors)) throw std::runtime_error(errors);
  // kScene has two .entry lines, so 9 is larger than the index of either.
  for (std::uint8_t entry : {0, 1, 9}) {
    // The braces make a vector holding the one byte entry; parentheses would make entry zero
    // bytes.
    Bytes seed = {entry};
    seed.insert(seed.end(), scene.begin(), scene.end());
    qrvtools::WriteSeed(folder, "scene-entry-" + std::to_string(entry), AsText(seed));
  }
  Bytes shortened = {0};
  // The scene must be at least 60 bytes long, as begin() + 60 may not pass its end. With the entry
  // byte the seed has 61.
  shortened.insert(shortened.end(), scene.begin(), scene.begin() + 60);
  qrvtools::WriteSeed(folder, "scene-cut", AsText(shortened));
  Bytes header = {0};
  header.insert(header.end(), scene.begin(), scene.begin() + 0x1C);
  qrvtools::WriteSeed(folder, "scene-header-only", AsText(header));
}

void WriteEngineSeeds(const std::filesystem::path& folder) {
  // Test-table opcodes: 0 return, 1 u8 s8, 2 u16 s16, 3 i32, 4 text, 5 actor, 6 jump, 7 call,
  // 8 if, 9 push, 10 pop n, 11 get depth, 12 set depth, 13 yield, 14 retry, 15 run.
  const std::vector<Bytes> seeds = {
      {0xEE, 9, 1, 0, 0, 0, 9, 2, 0, 0, 0, 5, 0xFF, 0xFF, 11, 1, 10, 2, 0},
      {0xEE, 1, 7, 0xF9, 2, 0x34, 0x12, 0xCC, 0xFF, 3, 1, 2, 3, 4, 4, 'h', 'i', 0, 13, 0},
      {0xEE, 7, 9, 0, 13, 0, 0, 0, 0, 0, 14},
      {0xEE, 8, 0x00, 3, 0, 0, 0, 0x00, 4, 0, 0, 0, 0x63, 0xFF, 20, 0, 0},
      {0xEE, 9, 5, 0, 0, 0, 12, 0, 0x00, 2, 0, 0, 0, 0x76, 11, 0, 0},
      {0x00, 0x7B, 1, 7, 0xFF, 0x7B, 9, 1, 0, 0, 0, 0x6B, 0xFF},
      {0xEE, 15, 4, 0, 13, 0},
      {0xEE, 6, 1, 0},
  };
  // Rows are numbered from code-0 to code-7 by position, so a row put in the middle renames those
  // after it.
  int n = 0;
  for (const Bytes& seed : seeds)
    qrvtools::WriteSeed(folder, "code-" + std::to_string(n++), AsText(seed));
}

void WriteAsmSeeds(const std::filesystem::path& folder) {
  int n = 0;
  // The sources are written as text without being assembled, so one the assembler rejects is still
  // a seed here.
  for (const char* source : kScriptSources) {
    qrvtools::WriteSeed(folder, "source-" + std::to_string(n++), source);
  }
}

void WriteDisasmSeeds(const std::filesystem::path& folder) {
  int n = 0;
  for (const char* source : kScriptSources) {
    const qrvtools::AssembleResult result = qrvtools::Assemble(source, "seed.qs");
    // A source that fails to assemble is skipped without an error, and n grows only on success.
    // The numbers thus have no gaps but need not match those of WriteAsmSeeds: if only source-0
    // failed, source-1 would become bytes-0.
    if (result.ok)
      qrvtools::WriteSeed(folder, "bytes-" + std::to_string(n++), AsText(result.bytes));
  }
  // Written whatever the assembler returned. AsText only views the temporary vector, which lives
  // until the end of this statement, after WriteSeed has returned.
  qrvtools::WriteSeed(folder, "odd-bytes", AsText(Bytes{200, 0x03, 0xFF, 0x05, 0x44, 0x81, 0x20}));
}

}  // namespace

// The macro names its constant after the function, so the four registrations in this file do not
// clash.
QRV_SEED_WRITER("scene_file", WriteSceneSeeds);
QRV_SEED_WRITER("script_engine", WriteEngineSeeds);
QRV_SEED_WRITER("script_asm", WriteAsmSeeds);
QRV_SEED_WRITER("script_disasm", WriteDisasmSeeds);
