/*
 * Keeps at most one registry key open in an optional, where an empty optional means closed. Create
 * replaces the open key, and reads and writes without one give the default or false.
 */
#include "game/core/base/reg_key.h"

#include <cstdint>

bool RegKey::Create(host::RegistryRoot root, std::string_view path, host::RegistryAccess access) {
  Close();
  // Cleared after Close, so a failure to close the former key neither leaves its text here nor
  // affects the result.
  error_.clear();
  key_.emplace();
  if (!key_->Open(root, path, access)) {
    error_ = key_->Error();
    key_.reset();
    return false;
  }
  return true;
}

bool RegKey::Close() {
  if (!key_) return true;
  const bool closed = key_->Close();
  // The text must be taken before the reset, which destroys the key that holds it.
  if (!closed) error_ = key_->Error();
  key_.reset();
  return closed;
}

std::int32_t RegKey::ReadDword(std::string_view name, std::int32_t defaultValue) const {
  if (!key_) return defaultValue;
  const std::optional<host::RegistryValue> value = key_->Query(name);
  if (!value || value->bytes.size() != 4 ||
      (value->type != host::kRegDword && value->type != host::kRegNone)) {
    return defaultValue;
  }
  // Little-endian: bytes 2C 01 00 00 give 300, and FF FF FF FF gives -1.
  const std::uint32_t data = static_cast<std::uint32_t>(value->bytes[0]) |
                             static_cast<std::uint32_t>(value->bytes[1]) << 8 |
                             static_cast<std::uint32_t>(value->bytes[2]) << 16 |
                             static_cast<std::uint32_t>(value->bytes[3]) << 24;
  return static_cast<std::int32_t>(data);
}

bool RegKey::WriteDword(std::string_view name, std::int32_t value) {
  if (!key_) return false;
  const auto data = static_cast<std::uint32_t>(value);
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(data), static_cast<std::uint8_t>(data >> 8),
      static_cast<std::uint8_t>(data >> 16), static_cast<std::uint8_t>(data >> 24)};
  return key_->Set(name, host::kRegDword, bytes);
}
