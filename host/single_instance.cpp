/*
 * Lets one process hold an abstract UNIX socket name and lets later ones reach it. Acquire turns
 * the name into an address and tries to listen on it; if the name is in use, it connects to the
 * holder instead. The outcome depends on errno surviving from Listen to Acquire. The kernel drops
 * the name once the listening socket is closed, so no file needs removing.
 */
#include "host/single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

// An abstract address: a leading NUL, then the name (not NUL-terminated).
bool MakeAddress(const std::string& name, sockaddr_un& address, socklen_t& length) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The leading NUL takes one byte: with Linux's 108-byte sun_path a name may have 107.
  if (name.size() + 1 > sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  // The length ends an abstract name; passing the full structure size would make the padding zeros
  // part of it.
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return true;
}

int NewSocket() { return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// -1 with errno set when the bind or listen fails.
int Listen(const sockaddr_un& address, socklen_t length) {
  const int fd = NewSocket();
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0) {
    // close may overwrite errno, which Acquire compares with EADDRINUSE.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool Notify(const sockaddr_un& address, socklen_t length) {
  const int fd = NewSocket();
  if (fd < 0) return false;
  // The connection is the request; the other copy may take it and close before the byte
  // arrives, which must not raise SIGPIPE here.
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  if (connected) send(fd, &kRaiseByte, 1, MSG_NOSIGNAL);
  close(fd);
  return connected;
}

}  // namespace

std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const char c : bytes) {
    // The cast keeps bytes from 0x80 up from sign-extending into the high bits.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ULL;
  }
  return hash;
}

std::string InstanceSocketName(std::string_view windowClass, std::string_view settingsFile) {
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx",
                static_cast<unsigned long long>(Fnv1a64(settingsFile)));
  return std::string(windowClass) + "." + std::to_string(getuid()) + "." + hash;
}

InstanceLock::~InstanceLock() {
  if (socket_ >= 0) close(socket_);
}

InstanceLock::Claim InstanceLock::Acquire(const std::string& name) {
  sockaddr_un address;
  socklen_t length = 0;
  if (!MakeAddress(name, address, length)) return Claim::kUnavailable;
  // The holder may exit between the failed bind and the connect; the second pass can then take the
  // freed name.
  for (int attempt = 0; attempt < 2; ++attempt) {
    socket_ = Listen(address, length);
    if (socket_ >= 0) return Claim::kFirst;
    if (errno != EADDRINUSE) return Claim::kUnavailable;
    if (Notify(address, length)) return Claim::kNotified;
  }
  return Claim::kUnavailable;
}

}  // namespace host
