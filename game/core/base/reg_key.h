#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/registry.h"

// The settings key the game and the settings tool share.
inline constexpr char kSettingsKey[] = "SOFTWARE\\VANTOR\\QRV_WIN";

// A thin owner of one open settings key.
class RegKey {
 public:
  RegKey() = default;
  ~RegKey() { Close(); }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  // Closes any open key, then opens the key; full access creates it when it is missing.
  bool Create(host::RegistryRoot root, std::string_view path, host::RegistryAccess access);
  // True when no key was open or it closed without error; writes are committed here.
  bool Close();
  // Why the last Create or Close failed, naming the file or folder.
  const std::string& Error() const { return error_; }

  // The value when it is exactly 4 bytes of type DWORD or NONE, else `defaultValue`.
  std::int32_t ReadDword(std::string_view name, std::int32_t defaultValue) const;
  // Stores a DWORD of 4 bytes.
  bool WriteDword(std::string_view name, std::int32_t value);

 private:
  std::optional<host::RegistryKey> key_;
  std::string error_;
};
