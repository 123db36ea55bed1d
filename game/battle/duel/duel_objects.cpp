// The duel's script objects: their instructions (the run table and the dry run's counting
// table), their step and the cell grid they are rendered into.
#include <algorithm>
#include <cmath>

#include "game/battle/duel/duel_scene.h"
#include "game/battle/duel/duel_sounds.h"
#include "game/core/audio/sound_mixer.h"
#include "game/core/devices/plugin_host.h"
#include "game/core/devices/screen_handles.h"

namespace {

// What an instruction asks of the object's step.
enum class DuelStepResult { kGoOn, kWait };

using DuelOpcode = DuelStepResult (*)(DuelScene& scene, DuelObject& object,
                                      const DuelInstruction& in);

constexpr int kDuelOpcodes = 15;
constexpr std::int32_t kDuelWipeColumnStep = 4;
constexpr float kDuelWipeRowStep = 5.3333335f;
constexpr std::int32_t kDuelOpaque = 32;
constexpr std::uint32_t kDuelTintLevelStep = 8;

// Without a converter from the screen plugin the colour stays in 5-5-5 form.
std::uint16_t DuelConvert(std::uint16_t rgb555) {
  std::uint16_t pixel = rgb555;
  if (ScreenTable.ConvertPixel != nullptr)
    ScreenTable.ConvertPixel(ScreenHandles.screen, &pixel, 1);
  return pixel;
}

// The extra one makes up for DuelStepObject, which counts down before it tests: wait 0 resumes on
// the next step, wait 3 on the fourth.
DuelStepResult DuelWaitFrames(DuelObject& object, const DuelInstruction& in) {
  object.wait = in.wait + 1;
  return DuelStepResult::kWait;
}

// Argument 1 is the picture, 2 and 3 its signed offset in grid cells. Fade, tint and mode stay as
// earlier instructions left them.
DuelStepResult DuelOpFrame(DuelScene&, DuelObject& object, const DuelInstruction& in) {
  object.pattern = in.args[0];
  object.x = in.Signed(2);
  object.y = in.Signed(3);
  object.flags |= DuelObject::kVisible;
  return DuelWaitFrames(object, in);
}

// The fade goes back to 0 as well, so a figure shown again later starts from 0 unless a fade
// instruction comes in between.
DuelStepResult DuelOpHide(DuelScene&, DuelObject& object, const DuelInstruction& in) {
  object.fade = 0;
  object.flags &= static_cast<std::uint8_t>(~DuelObject::kVisible);
  return DuelWaitFrames(object, in);
}

// Both effect objects may be absent, as in a duel without an action; StartObject passes over
// those.
DuelStepResult DuelOpStartEffects(DuelScene& scene, DuelObject&, const DuelInstruction&) {
  scene.StartObject(DuelScene::kEffectLeadKey);
  scene.StartObject(DuelScene::kEffectKey);
  return DuelStepResult::kGoOn;
}

DuelStepResult DuelOpSound(DuelScene&, DuelObject&, const DuelInstruction& in) {
  const std::int32_t id = DuelSoundId(in.args[0]);
  if (id != kNoDuelSound) Mixer.Play(id, false);
  return DuelStepResult::kGoOn;
}

// The argument goes to Hit here, while the dry run reads the same argument as a sound number.
DuelStepResult DuelOpHit(DuelScene& scene, DuelObject&, const DuelInstruction& in) {
  if (scene.showHits != 0) scene.Hit(in.args[0]);
  return DuelStepResult::kGoOn;
}

// With hits shown this instruction does nothing, so the defender is started from a script only in
// a duel that does not show them.
DuelStepResult DuelOpStartDefender(DuelScene& scene, DuelObject&, const DuelInstruction&) {
  if (scene.showHits == 0) scene.StartObject(DuelScene::kDefenderKey);
  return DuelStepResult::kGoOn;
}

// The argument counts in half steps of the drawing's scale: 16 becomes 32, fully opaque. Larger
// values are kept as they are and clamped in RenderGrid.
DuelStepResult DuelOpFade(DuelScene&, DuelObject& object, const DuelInstruction& in) {
  object.fade = static_cast<std::int32_t>(in.args[0] * 2 + 0.1);
  return DuelStepResult::kGoOn;
}

ChipGridCell& DuelCell(DuelScene& scene, std::int32_t column, std::int32_t row) {
  return scene.grid[row * kChipGridColumns + column];
}

// Column or row i of the wipe, counted from where the wipe starts.
DuelStepResult DuelWipe(DuelScene& scene, DuelObject& object, const DuelInstruction& in,
                        bool columns, bool reversed) {
  // From here on RenderGrid leaves this layer's alpha alone, so the values written below last
  // until another wipe changes them.
  object.mode = DuelObject::kWipe;
  const std::int32_t n = in.args[0];
  const std::int32_t lines = columns ? kChipGridColumns : kChipGridRows;
  // n is how far the wipe has come and may exceed the grid, hence the limit; lines at n and beyond
  // keep the alpha they had.
  for (std::int32_t i = 0; i < std::min(n, lines); ++i) {
    const std::int32_t alpha =
        columns ? std::min(kDuelOpaque, (n - i) * kDuelWipeColumnStep)
                : std::min(kDuelOpaque, static_cast<std::int32_t>((n - i) * kDuelWipeRowStep));
    // A reversed wipe starts at the far edge: i = 0 is then the last column or row.
    const std::int32_t line = reversed ? lines - 1 - i : i;
    const std::int32_t across = columns ? kChipGridRows : kChipGridColumns;
    for (std::int32_t k = 0; k < across; ++k) {
      ChipGridCell& cell = columns ? DuelCell(scene, line, k) : DuelCell(scene, k, line);
      cell.alpha[object.key] = static_cast<std::uint8_t>(alpha);
    }
  }
  return DuelStepResult::kGoOn;
}

DuelStepResult DuelOpWipeRight(DuelScene& scene, DuelObject& object, const DuelInstruction& in) {
  return DuelWipe(scene, object, in, true, false);
}
DuelStepResult DuelOpWipeDown(DuelScene& scene, DuelObject& object, const DuelInstruction& in) {
  return DuelWipe(scene, object, in, false, false);
}
DuelStepResult DuelOpWipeLeft(DuelScene& scene, DuelObject& object, const DuelInstruction& in) {
  return DuelWipe(scene, object, in, true, true);
}
DuelStepResult DuelOpWipeUp(DuelScene& scene, DuelObject& object, const DuelInstruction& in) {
  return DuelWipe(scene, object, in, false, true);
}

DuelStepResult DuelOpTint(DuelScene&, DuelObject& object, const DuelInstruction& in) {
  const std::uint32_t r = in.args[0] & 0xFF;
  const std::uint32_t g = in.args[1] & 0xFF;
  const std::uint32_t b = in.args[2] & 0xFF;
  // Keeps the top five bits of each 8-bit part: 255, 128, 0 becomes 7C00 | 200 = 7E00 in hex.
  const auto rgb555 = static_cast<std::uint16_t>((r >> 3) << 10 | (g & 0xF8) << 2 | b >> 3);
  // The upper 16 bits stay 0, so RenderGrid shows this tint for one frame and then clears it.
  object.tint = DuelConvert(rgb555);
  return DuelStepResult::kGoOn;
}

DuelStepResult DuelOpNothing(DuelScene&, DuelObject&, const DuelInstruction&) {
  return DuelStepResult::kGoOn;
}

// Next has already moved past this instruction, so the argument counts from the one after it and 0
// skips nothing.
DuelStepResult DuelOpSkip(DuelScene&, DuelObject& object, const DuelInstruction& in) {
  object.script.Skip(in.args[0]);
  return DuelStepResult::kGoOn;
}

// The dry run's sound loads the sample ahead of the duel.
DuelStepResult DuelCountSound(DuelScene&, DuelObject&, const DuelInstruction& in) {
  const std::int32_t id = DuelSoundId(in.args[0]);
  if (id != kNoDuelSound) Mixer.LoadSound(id);
  return DuelStepResult::kGoOn;
}

// Counts the hit whatever showHits says, then loads the sample that the same argument names.
DuelStepResult DuelCountHit(DuelScene& scene, DuelObject& object, const DuelInstruction& in) {
  ++scene.hitCount;
  return DuelCountSound(scene, object, in);
}

// The opcode is the index, so the order of the entries is part of the script format; both tables
// must keep the same positions.
constexpr DuelOpcode kDuelRunTable[kDuelOpcodes] = {
    DuelOpFrame,         DuelOpHide, DuelOpStartEffects, DuelOpSound,    DuelOpHit,
    DuelOpStartDefender, DuelOpFade, DuelOpWipeRight,    DuelOpWipeDown, DuelOpWipeLeft,
    DuelOpWipeUp,        DuelOpTint, DuelOpNothing,      DuelOpNothing,  DuelOpSkip,
};

// Frames, hides and starts stay real, because they set the waits and the running objects. Wipes
// must do nothing here: they write into the grid, which CountHits does not save and restore. Skip
// does nothing either, so the dry run also walks through the instructions that a run passes over.
constexpr DuelOpcode kDuelCountTable[kDuelOpcodes] = {
    DuelOpFrame,         DuelOpHide,    DuelOpStartEffects, DuelCountSound, DuelCountHit,
    DuelOpStartDefender, DuelOpNothing, DuelOpNothing,      DuelOpNothing,  DuelOpNothing,
    DuelOpNothing,       DuelOpNothing, DuelOpNothing,      DuelOpNothing,  DuelOpNothing,
};

// Runs one object until an instruction asks to wait or its script ends. The scene's counting flag
// picks the table, so the dry run and the real one share this loop.
void DuelStepObject(DuelScene& scene, DuelObject& object) {
  if (object.wait > 0) --object.wait;
  if (object.wait > 0) return;
  const DuelOpcode* table = scene.counting != 0 ? kDuelCountTable : kDuelRunTable;
  DuelInstruction in;
  // A list runs forward, so one step runs each of its instructions once at most. A list that
  // starts its own object again before it waits would run for ever: it ends instead.
  for (std::size_t left = object.script.Size(); left > 0 && object.script.Next(in); --left) {
    // An unknown opcode is passed over and does not end the script.
    if (in.opcode >= kDuelOpcodes) continue;
    if (table[in.opcode](scene, object, in) == DuelStepResult::kWait) return;
  }
  // Only the running flag goes; the object stays visible with its last picture.
  object.flags &= static_cast<std::uint8_t>(~DuelObject::kRunning);
}

}  // namespace

// Rewinds the object to the start of its list, even when it is already running. Called from an
// instruction, it changes the very script that DuelStepObject is reading.
void DuelScene::StartObject(std::int32_t key) {
  if (key < 0 || key >= kObjects) return;
  DuelObject& object = objects[key];
  if (!object.Exists()) return;
  object.script = object.table.Script(object.scriptNumber);
  // A missing list gives nothing to run.
  if (object.script.Ended()) return;
  // With no wait left over from an earlier play, the first instruction runs at the object's next
  // step.
  object.wait = 0;
  object.flags |= DuelObject::kRunning;
}

// Passes over the objects until one finds nothing new to step. If object 3 starts object 1, the
// first pass is already beyond 1, so a second pass steps it in the same frame.
void DuelScene::StepObjects() {
  // Objects started during the step run in it too, each once.
  bool stepped[kObjects] = {};
  for (bool more = true; more;) {
    more = false;
    for (DuelObject& object : objects) {
      if ((object.flags & DuelObject::kRunning) == 0 || stepped[object.key]) continue;
      stepped[object.key] = true;
      DuelStepObject(*this, object);
      more = true;
    }
  }
}

bool DuelScene::AnyObjectRunning() const {
  return std::any_of(std::begin(objects), std::end(objects), [](const DuelObject& object) {
    return (object.flags & DuelObject::kRunning) != 0;
  });
}

// Rebuilds the chip numbers from nothing each frame but leaves alpha and fill standing, since a
// wipe relies on the alpha it wrote earlier. An object's key is also its layer in the cells.
void DuelScene::RenderGrid() {
  for (ChipGridCell& cell : grid) {
    for (std::uint16_t& chip : cell.chip) chip = kEmptyCell;
  }
  for (DuelObject& object : objects) {
    if (!object.Exists() || (object.flags & DuelObject::kVisible) == 0) continue;
    const std::int32_t layer = object.key;
    // Fades come from data; the drawing takes 0..32.
    const auto alpha = static_cast<std::uint8_t>(std::clamp(object.fade, 0, kDuelOpaque));
    for (std::int32_t row = 0; row < kChipGridRows; ++row) {
      // The offset moves the picture over the grid, and whatever falls outside is cut off cell by
      // cell.
      const std::int32_t y = row + object.y;
      if (y < 0 || y >= kChipGridRows) continue;
      for (std::int32_t column = 0; column < kChipGridColumns; ++column) {
        const std::int32_t x = column + object.x;
        if (x < 0 || x >= kChipGridColumns) continue;
        const std::uint16_t chip = object.table.PictureChip(object.pattern, column, row);
        if (chip == kEmptyCell) continue;
        ChipGridCell& cell = DuelCell(*this, x, y);
        cell.chip[layer] = chip;
        if (object.mode == DuelObject::kWipe) continue;
        cell.alpha[layer] = alpha;
        cell.fill[layer] = static_cast<std::int32_t>(object.tint);
      }
    }
    // A flash of tint dies away over a few frames; a plain colour lasts one.
    const std::uint32_t level = object.tint >> 16;
    // The upper half of the tint is its strength, the lower half its colour. A strength of 20 is
    // drawn at 20, 12 and 4 and then cleared. A hidden object never gets here, so its tint waits
    // until it is shown.
    object.tint = level >= 1 && level > kDuelTintLevelStep
                      ? (level - kDuelTintLevelStep) << 16 | (object.tint & 0xFFFF)
                      : 0;
  }
}
