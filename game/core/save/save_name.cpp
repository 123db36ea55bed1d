/*
 * Builds a slot's file path from the folder, an optional environment prefix and the slot number;
 * deletion uses the same builder, so a slot without a name removes nothing.
 */
#include "game/core/save/save_name.h"

#include <cstdio>
#include <cstdlib>

#include "host/output_file.h"

std::string SaveFolder = "SaveData";

namespace {

constexpr int kLastPrefixedSlot = 87;

}  // namespace

std::optional<std::string> SaveFileName(int slot) {
  std::string prefix;
  if (slot >= 0 && slot <= kLastPrefixedSlot) {
    if (const char* logId = std::getenv("LOG_ID")) prefix = logId;
  }
  if (prefix.find('/') != std::string::npos) return std::nullopt;
  char number[32];
  // Slot 87 splits into 10 and 7 and gives 107.sav.
  std::snprintf(number, sizeof number, "%.2d%d.sav", slot / 8, slot % 8);
  return SaveFolder + "/" + prefix + number;
}

bool DeleteSaveFile(int slot) {
  const std::optional<std::string> name = SaveFileName(slot);
  return name && host::RemoveFile(*name);
}
