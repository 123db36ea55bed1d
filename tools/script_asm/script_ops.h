#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qrvtools {

// How an operand is stored.
enum class OperandKind { kU8, kS8, kU16, kS16, kI32, kActor, kTarget, kText, kExpr };

// Commands whose operands do not follow one fixed list.
enum class OpLayout {
  kPlain,
  kSwitch,
  kChoiceWindow,
  kOpenShop,
  kSetValue,
  kSetActorField,
  kBattleOp
};

struct ScriptOpInfo {
  std::string_view name;  // empty: only opN names it
  OpLayout layout = OpLayout::kPlain;
  std::vector<OperandKind> operands;
};

inline constexpr int kScriptOps = 144;

// The byte layout of every opcode 0..143, as the command tables give it.
const std::array<ScriptOpInfo, kScriptOps>& ScriptOps();
// The opcode a mnemonic (or opN) names; -1 for none.
int FindScriptOp(std::string_view name);

// SetValue selectors that take no expression; SetActorField fields above this take none.
bool SetValueTakesExpr(std::int64_t selector);
inline constexpr int kLastActorFieldWithExpr = 37;
inline constexpr int kBattleOpWithExpr = 4;

}  // namespace qrvtools
