// Concurrent exchanges sharing the process cookie store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/platform/wininet/wininet_test_util.h"
#include "tests/support/local_servers.h"
#include "tests/support/private_cookie_file.h"

namespace wininet {
namespace {

// Eight threads run five rounds each against the same two local servers. Every round sets a cookie
// unique to its thread and round, checks that the echo request carries it back, and fetches a
// static file.
TEST(WinInetThreadsTest, ConcurrentExchangesShareTheCookieStore) {
  const test_support::PrivateCookieFile cookie_file;
  test_support::LocalServers servers(
      R"({"servers": [{"name": "py", "kind": "scripted"},
                      {"name": "web", "kind": "nginx", "files": {"f.txt": "file"}}]})");
  ASSERT_TRUE(servers.ok());
  constexpr int kThreads = 8;
  constexpr int kRounds = 5;
  // Each thread appends only to its own slot, so the vector needs no lock; an empty string means
  // that thread saw no failure.
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop variable moves on before the thread runs.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const std::string cookie = "t" + std::to_string(t) + "=r" + std::to_string(round);
        test_util::Exchange set;
        set.port = servers.Port("py");
        // The query asks the scripted server for a Set-Cookie header, with spaces as %20; Max-Age
        // keeps the cookie alive for the whole test.
        set.path = "/reply?h=Set-Cookie:%20" + cookie + ";%20Path=/;%20Max-Age=600";
        test_util::Exchange echo;
        echo.port = servers.Port("py");
        echo.path = "/echo";
        test_util::Exchange file;
        file.port = servers.Port("web");
        file.path = "/f.txt";
        if (!test_util::RunExchange(set).sent) failures[t] += "set failed; ";
        if (test_util::RunExchange(echo).body.find(cookie) == std::string::npos) {
          failures[t] += cookie + " not sent; ";
        }
        if (test_util::RunExchange(file).body != "file") failures[t] += "file body wrong; ";
      }
    });
  }
  // All threads are joined before any slot is read.
  for (auto& thread : threads) thread.join();
  for (const auto& failure : failures) EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace wininet
