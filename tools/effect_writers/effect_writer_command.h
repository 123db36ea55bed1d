#pragma once

#include <iosfwd>
#include <span>
#include <string_view>

namespace qrvtools {

// qrveffectwriter <description.txt> <EFFECT.dat>: writes the effect archive of the entries the
// text describes (effect_text.h), each at its index. Returns the exit code (2 for a wrong
// command line, 1 for any other failure) and reports problems on `errors`.
int RunEffectWriter(std::span<const std::string_view> args, std::ostream& errors);

}  // namespace qrvtools
