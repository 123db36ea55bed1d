// qrveffectwriter: writes EFFECT.dat from its text form.
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/effect_writers/effect_writer_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  return qrvtools::RunEffectWriter(args, std::cerr);
}
