/*
 * Turns close signals and connections on a single-instance socket into posted thread messages. One
 * thread sleeps in poll on a signalfd, an eventfd and, once one has been handed over, the socket.
 * The signals have to be blocked before that thread or any other starts, or they take their
 * default action instead of reaching the signalfd. The descriptors are shared under a mutex, and a
 * write to the eventfd makes the loop look again at the stop flag and the socket.
 */
#include "host/process_service.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "host/messages.h"
#include "host/replay.h"
#include "host/single_instance.h"
#include "host/transcript.h"

namespace host {
namespace {

std::atomic<bool> gCloseRequested{false};

std::mutex gServiceMutex;
std::thread gThread;   // guarded by gServiceMutex (main thread only)
int gSignalFd = -1;    // guarded by gServiceMutex
int gWakeFd = -1;      // guarded by gServiceMutex
int gInstanceFd = -1;  // guarded by gServiceMutex
std::atomic<bool> gStopping{false};

// Serves both the thread mask and the signalfd, which must agree: a signal only in the mask would
// stay pending unread, one only in the signalfd would end the process.
sigset_t CloseSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// The second signal: the way out of a program that hangs (for example in an archive retry).
[[noreturn]] void DieOfSignal(int signal) {
  // The signal is blocked in this thread, so raise alone would leave it pending. The default
  // action must be back before the unblock.
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  // Reached only if the signal did not end the process; the shell convention gives 130 for SIGINT
  // (2).
  _exit(128 + signal);
}

void ReadSignal(int signalFd, int& signalsSeen) {
  signalfd_siginfo info;
  if (read(signalFd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return;
  // Both signals share the count, so SIGTERM after SIGINT is already the second.
  if (++signalsSeen >= 2) DieOfSignal(static_cast<int>(info.ssi_signo));
  Transcript("close request");
  RequestClose();
}

void AcceptConnection(int listenFd) {
  const int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (client < 0) return;
  // The byte is the request; a copy that connects and dies still asked for the same thing.
  char byte = 0;
  // Does not wait for the byte, so a peer that connects and stays silent cannot hold up the loop.
  recv(client, &byte, 1, MSG_DONTWAIT);
  close(client);
  Transcript("raise");
  PostThreadMessage(kRaiseRequest, 0, 0);
}

void ServiceLoop(int signalFd, int wakeFd) {
  int signalsSeen = 0;
  while (!gStopping.load()) {
    int instanceFd;
    {
      // Copied under the lock so that poll, which may sleep without end, runs without holding it.
      const std::lock_guard lock(gServiceMutex);
      instanceFd = gInstanceFd;
    }
    pollfd fds[3] = {{signalFd, POLLIN, 0}, {wakeFd, POLLIN, 0}, {instanceFd, POLLIN, 0}};
    const nfds_t count = instanceFd >= 0 ? 3 : 2;
    if (poll(fds, count, -1) < 0) continue;
    if (fds[0].revents & POLLIN) ReadSignal(signalFd, signalsSeen);
    if (fds[1].revents & POLLIN) {
      // Reading resets the eventfd counter; otherwise every later poll would return at once.
      std::uint64_t value;
      [[maybe_unused]] const ssize_t n = read(wakeFd, &value, sizeof value);
    }
    if (count == 3 && (fds[2].revents & POLLIN)) AcceptConnection(instanceFd);
  }
}

void Wake(int wakeFd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(wakeFd, &one, sizeof one);
}

}  // namespace

void BlockCloseSignals() {
  const sigset_t set = CloseSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool CloseRequested() { return gCloseRequested.load(); }

void RequestClose() {
  // Set before the message is posted, so whoever handles the message already finds the flag true.
  gCloseRequested.store(true);
  detail::RecordClose();
  PostThreadMessage(kCloseRequest, 0, 0);
}

void ResetCloseRequestForTests() { gCloseRequested.store(false); }

bool StartProcessService() {
  const std::lock_guard lock(gServiceMutex);
  if (gThread.joinable()) return true;
  const sigset_t set = CloseSignals();
  gSignalFd = signalfd(-1, &set, SFD_CLOEXEC);
  gWakeFd = eventfd(0, EFD_CLOEXEC);
  if (gSignalFd < 0 || gWakeFd < 0) {
    if (gSignalFd >= 0) close(gSignalFd);
    if (gWakeFd >= 0) close(gWakeFd);
    gSignalFd = gWakeFd = -1;
    std::perror("process service");
    return false;
  }
  // An earlier stop left this true, and a new loop would end before its first poll.
  gStopping.store(false);
  try {
    gThread = std::thread(ServiceLoop, gSignalFd, gWakeFd);
  } catch (const std::system_error&) {
    close(gSignalFd);
    close(gWakeFd);
    gSignalFd = gWakeFd = -1;
    return false;
  }
  pthread_setname_np(gThread.native_handle(), "service");
  return true;
}

void StopProcessService() {
  std::thread thread;
  {
    const std::lock_guard lock(gServiceMutex);
    if (!gThread.joinable()) return;
    gStopping.store(true);
    Wake(gWakeFd);
    // Moved out so the join runs without the mutex. The loop takes that mutex each round, so
    // joining under it could deadlock.
    thread = std::move(gThread);
  }
  thread.join();
  const std::lock_guard lock(gServiceMutex);
  // Closed only after the join, as the loop polls these descriptors until it ends.
  close(gSignalFd);
  close(gWakeFd);
  if (gInstanceFd >= 0) close(gInstanceFd);
  gSignalFd = gWakeFd = gInstanceFd = -1;
}

void WatchInstanceSocket(int socket) {
  const std::lock_guard lock(gServiceMutex);
  if (!gThread.joinable() || socket < 0) return;
  // One socket per process; the loop reads it under the lock before each poll, so it is
  // never replaced while polled.
  if (gInstanceFd >= 0) return;
  gInstanceFd = fcntl(socket, F_DUPFD_CLOEXEC, 0);
  // The thread may be asleep in a poll that does not include the socket yet.
  Wake(gWakeFd);
}

}  // namespace host
