#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/export.h"

namespace host {

// The name of the abstract UNIX socket that one running copy holds:
// "<class>.<uid>.<16 hex digits of the 64-bit FNV-1a hash of the settings file's path>", so one
// copy runs per user and settings store.
QRV_HOST_API std::string InstanceSocketName(std::string_view windowClass,
                                            std::string_view settingsFile);

QRV_HOST_API std::uint64_t Fnv1a64(std::string_view bytes);

// Holds the listening socket of the running copy while it exists.
class QRV_HOST_API InstanceLock {
 public:
  enum class Claim {
    kFirst,        // this process holds the name now
    kNotified,     // another copy holds it and was asked to raise its window
    kUnavailable,  // no socket could be made; the program runs without the check
  };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Binding decides atomically who is first. When the name is taken, connects and sends the
  // raise byte; when that connect fails (the other copy just ended), binds once more.
  Claim Acquire(const std::string& name);
  // The listening socket (kFirst), -1 otherwise.
  int Socket() const { return socket_; }

 private:
  int socket_ = -1;
};

// The byte a second copy sends.
inline constexpr char kRaiseByte = 'R';

}  // namespace host
