/*
 * Checks how copies of a program meet through a named socket. The first InstanceLock to acquire a
 * name keeps a listening socket, while a second one connects, leaves one raise byte and holds no
 * socket itself. The names given to real copies join a class, the user id and a suffix that
 * depends on the settings path.
 */
#include "host/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <string>

namespace {

// A name no other test process uses.
std::string UniqueName() {
  std::random_device random;
  // The process id keeps test processes apart, and the random number keeps calls within one
  // process apart, which the test of different names needs.
  return "VantorTest." + std::to_string(getpid()) + "." + std::to_string(random());
}

TEST(InstanceSocketName, NamesClassUserAndSettingsFile) {
  const std::string name = host::InstanceSocketName("Vantor", "/home/u/.config/vantor/QRV_WIN.reg");
  const std::string prefix = "Vantor." + std::to_string(getuid()) + ".";
  ASSERT_EQ(name.substr(0, prefix.size()), prefix);
  const std::string hash = name.substr(prefix.size());
  // Sixteen hex digits hold 64 bits with leading zeros kept, so the length stays the same for
  // small values.
  EXPECT_EQ(hash.size(), 16u);
  EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(name, host::InstanceSocketName("Vantor", "/other/vantor/QRV_WIN.reg"));
}

TEST(Fnv1a64, MatchesTheReferenceValues) {
  EXPECT_EQ(host::Fnv1a64(""), 0xCBF29CE484222325ULL);
  EXPECT_EQ(host::Fnv1a64("a"), 0xAF63DC4C8601EC8CULL);
  EXPECT_EQ(host::Fnv1a64("foobar"), 0x85944171F73967E8ULL);
}

TEST(InstanceLock, TheSecondClaimNotifiesTheFirst) {
  const std::string name = UniqueName();
  host::InstanceLock first;
  ASSERT_EQ(first.Acquire(name), host::InstanceLock::Claim::kFirst);
  ASSERT_GE(first.Socket(), 0);

  host::InstanceLock second;
  EXPECT_EQ(second.Acquire(name), host::InstanceLock::Claim::kNotified);
  EXPECT_LT(second.Socket(), 0);

  // The first copy's socket holds the connection and its one raise byte.
  pollfd ready{first.Socket(), POLLIN, 0};
  // Polling first limits the wait to five seconds; accept alone would hang if no connection came.
  ASSERT_EQ(poll(&ready, 1, 5000), 1);
  const int client = accept(first.Socket(), nullptr, nullptr);
  ASSERT_GE(client, 0);
  char byte = 0;
  EXPECT_EQ(recv(client, &byte, 1, 0), 1);
  EXPECT_EQ(byte, host::kRaiseByte);
  close(client);
}

TEST(InstanceLock, TheNameIsFreeAgainAfterTheFirstEnds) {
  const std::string name = UniqueName();
  {
    host::InstanceLock first;
    ASSERT_EQ(first.Acquire(name), host::InstanceLock::Claim::kFirst);
  }
  // The end of the block has destroyed the first lock, so a name still taken here would give
  // kNotified.
  host::InstanceLock next;
  EXPECT_EQ(next.Acquire(name), host::InstanceLock::Claim::kFirst);
}

TEST(InstanceLock, DifferentNamesDoNotMeet) {
  host::InstanceLock a;
  host::InstanceLock b;
  EXPECT_EQ(a.Acquire(UniqueName()), host::InstanceLock::Claim::kFirst);
  EXPECT_EQ(b.Acquire(UniqueName()), host::InstanceLock::Claim::kFirst);
}

}  // namespace
