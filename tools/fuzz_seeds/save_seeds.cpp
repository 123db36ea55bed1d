// Seeds of the save_file target (whole save files) and the save_text target (plain save
// texts): an empty text, a small state with one block of each kind, a state of the most
// actors, and a cut one. The writer's text of a state is tens of kilobytes, mostly zeros a
// cleared state holds already, so each seed is the shortest text found that reads back to
// the same state: no blanks, short numbers, no entries and trailing list elements that only
// repeat what a cleared state holds. A save file's seed codes that text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/core/base/arena.h"
#include "game/core/save/byte_stream.h"
#include "game/core/save/lzss.h"
#include "game/core/save/save_text_parser.h"
#include "game/core/save/save_validation.h"
#include "game/core/state/game_state.h"
#include "game/core/state/script_thread.h"
#include "tools/fuzz_seeds/seed_writers.h"
#include "tools/savegen/save_states.h"

namespace {

// The small state, its script stack put back to a cleared state's layout but for a chain of
// two nodes under the actor's first thread, so that the stack's text is three pairs long.
void FillSeedState(GameState& state) {
  qrvtools::FillSmallState(state);
  ResetScriptStack(state.ScriptStack, state.FreeStack);
  for (ScriptStackNode& node : state.ScriptStack) node.value = 0;
  state.EventScript.StackPointer = 0;
  for (int a = 0; a < state.ActorCount; ++a) {
    Actor& actor = state.Actor[a];
    for (ScriptThread& thread : actor.Script) thread.StackPointer = -1;
    actor.MoveScript.StackPointer = -1;
    actor.EventScript.StackPointer = -1;
  }
  // Free list 1023 .. 3, then the thread's 1 -> 0.
  state.ScriptStack[2].next = -1;
  for (int node = 0; node < 3; ++node) state.ScriptStack[node].value = 0x100 + node;
  state.Actor[0].Script[0].Offset = 0x40;
  state.Actor[0].Script[0].StackPointer = 1;
  // A few entries of the blocks the small state leaves cleared.
  state.Party.CharacterStatus[0].Level = 3;
  state.SEVC[0].Channel = 2;
  state.RootSelect = 1;
  state.MagicPage[1] = 2;
  state.CollapseDrug = 1;
}

// Every actor block the text may hold, each of a cleared actor.
void FillActorsState(GameState& state) {
  state.Clear();
  state.ActorCount = kMaxActors;
}

// Whether `text` reads into a state that passes the checks and writes `expected`.
bool ReadsAs(const std::string& text, const std::string& expected) {
  GameState* state = AllocTempState();
  state->Clear();
  MemorySource source(text);
  const bool same = !ReadSaveText(source, *state) && FindInvalidSaveField(*state) == nullptr &&
                    qrvtools::SaveText(*state) == expected;
  FreeTempState(state);
  return same;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The writer's text without blanks outside strings, its hex numbers without leading zeros
// (one digit in decimal). The same tokens in the same order.
std::string Squeeze(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t close = text.find('"', i + 1);
      out.append(text, i, close - i + 1);
      i = close + 1;
    } else if (IsBlank(c)) {
      ++i;
    } else if (c == '0' && i + 1 < text.size() && text[i + 1] == 'x' && !out.empty() &&
               !IsWordChar(out.back())) {
      std::uint32_t value = 0;
      for (i += 2; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        value = value * 16 + static_cast<std::uint32_t>(HexDigit(text[i]));
      }
      char number[16];
      std::snprintf(number, sizeof number, value < 10 ? "%u" : "0x%x", value);
      out += number;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  return out;
}

// An entry of a squeezed text: [begin, end), and for a list the starts of its elements and the
// place of its closing brace.
struct Entry {
  std::size_t begin;
  std::size_t end;
  std::vector<std::size_t> elements;
  std::size_t close = 0;
};

// Index just past the brace that closes the one at `open`.
std::size_t PastClose(const std::string& text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '"') i = text.find('"', i + 1);
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return i + 1;
  }
  return text.size();
}

// The entries of each block of a squeezed text, in order.
std::vector<std::vector<Entry>> Blocks(const std::string& text) {
  std::vector<std::vector<Entry>> blocks;
  std::size_t i = 0;
  while (i < text.size()) {
    while (IsWordChar(text[i])) ++i;
    const std::size_t blockEnd = PastClose(text, i) - 1;
    ++i;  // the block's brace
    std::vector<Entry>& entries = blocks.emplace_back();
    while (i < blockEnd) {
      Entry entry{i, 0, {}, 0};
      while (IsWordChar(text[i])) ++i;
      if (text[i] == '{') {  // a thread
        entry.end = PastClose(text, i);
      } else if (text[i + 1] == '{') {  // a list
        entry.close = PastClose(text, i + 1) - 1;
        for (std::size_t at = i + 2; at < entry.close;) {
          entry.elements.push_back(at);
          at = text[at] == '{' ? PastClose(text, at) : text.find_first_of(",}", at);
          if (text[at] == ',') ++at;
        }
        entry.end = entry.close + 2;
      } else {
        entry.end = text[i + 1] == '"' ? text.find('"', i + 2) + 2 : text.find(';', i) + 1;
      }
      i = entry.end;
      entries.push_back(std::move(entry));
    }
    i = blockEnd + 1;
  }
  return blocks;
}

// Text without [begin, end).
std::string Without(const std::string& text, std::size_t begin, std::size_t end) {
  return text.substr(0, begin) + text.substr(end);
}

// The shortest text found that reads back to the state that writes `full`. Edits go from the
// end backwards, so the places of what is still to try do not move.
std::string ShortText(const std::string& full) {
  std::string text = Squeeze(full);
  if (!ReadsAs(text, full)) std::abort();
  const std::vector<std::vector<Entry>> blocks = Blocks(text);
  std::string empty = text;
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
    if (!block->empty()) empty = Without(empty, block->front().begin, block->back().end);
  }
  if (ReadsAs(empty, full)) return empty;
  for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
    if (block->empty()) continue;
    const std::string empty = Without(text, block->front().begin, block->back().end);
    if (ReadsAs(empty, full)) {
      text = empty;
      continue;
    }
    for (auto entry = block->rbegin(); entry != block->rend(); ++entry) {
      const std::string without = Without(text, entry->begin, entry->end);
      if (ReadsAs(without, full)) {
        text = without;
        continue;
      }
      // Keeping the first k elements of a list that works, keeping more works too.
      std::size_t low = 0;
      std::size_t high = entry->elements.size();
      while (low < high) {
        const std::size_t keep = (low + high) / 2;
        if (ReadsAs(Without(text, entry->elements[keep], entry->close), full)) {
          high = keep;
        } else {
          low = keep + 1;
        }
      }
      if (high < entry->elements.size()) text = Without(text, entry->elements[high], entry->close);
    }
  }
  return text;
}

using StateFiller = void (*)(GameState&);

// Calls write(name, state, short text) for each seed state.
template <typename Write>
void WriteStates(Write write) {
  ArenaInit();
  const qrvtools::InstalledTables tables;
  SetSaveLogHook([](const char*) {});
  GameState* state = AllocState();
  const struct {
    const char* name;
    StateFiller fill;
  } states[] = {{"small", FillSeedState}, {"actors", FillActorsState}};
  for (const auto& [name, fill] : states) {
    fill(*state);
    write(std::string(name), *state, ShortText(qrvtools::SaveText(*state)));
  }
}

// A save file of `text`: the header the state's own file has, then the coded text.
std::string SaveFileOf(const GameState& state, const std::string& text) {
  const std::string file = qrvtools::SaveFileBytes(state);
  MemorySink sink;
  sink.Write(file.substr(0, file.find("\n\n") + 2));
  LzssWriter writer;
  writer.Open(sink);
  for (const char c : text) writer.Put(static_cast<std::uint8_t>(c));
  if (!writer.Close()) std::abort();
  return sink.Bytes();
}

void WriteSaveFileSeeds(const std::filesystem::path& folder) {
  qrvtools::WriteSeed(folder, "empty-text", std::string("QRVC 1 \"\"\n\n\x00\x00", 13));
  WriteStates([&](const std::string& name, const GameState& state, const std::string& text) {
    const std::string file = SaveFileOf(state, text);
    qrvtools::WriteSeed(folder, name, file);
    if (name == "small") qrvtools::WriteSeed(folder, "cut", file.substr(0, file.size() / 2));
  });
}

void WriteSaveTextSeeds(const std::filesystem::path& folder) {
  qrvtools::WriteSeed(folder, "empty-text", "");
  WriteStates([&](const std::string& name, const GameState&, const std::string& text) {
    qrvtools::WriteSeed(folder, name, text);
    if (name == "small") qrvtools::WriteSeed(folder, "cut", text.substr(0, text.size() / 2));
  });
}

}  // namespace

QRV_SEED_WRITER("save_file", WriteSaveFileSeeds);
QRV_SEED_WRITER("save_text", WriteSaveTextSeeds);
