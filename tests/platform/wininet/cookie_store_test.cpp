#include "platform/wininet/cookie_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/wininet/cookie_engine.h"

namespace wininet {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;

constexpr int64_t kFuture = 4102444800;  // 2100-01-01

Cookie Make(std::string name, std::string value, int64_t expires) {
  Cookie cookie;
  cookie.domain = "example.test";
  cookie.path = "/";
  cookie.name = std::move(name);
  cookie.value = std::move(value);
  cookie.expires = expires;
  return cookie;
}

class CookieFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/cookie-store-test-XXXXXX";
    dir_ = mkdtemp(dir);
    path_ = dir_ + "/sub/dir/cookies.txt";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string dir_;
  std::string path_;
};

TEST_F(CookieFileTest, PersistentCookiesRoundTripInAnOwnerOnlyFile) {
  {
    CookieStore store(path_);
    Cookie persistent = Make("kept", "1", kFuture);
    persistent.http_only = true;
    persistent.secure = true;
    store.Put(persistent);
    store.Put(Make("session", "2", 0));
  }
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  CookieStore reloaded(path_);
  const auto cookies = reloaded.Snapshot();
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].name, "kept");
  EXPECT_TRUE(cookies[0].http_only);
  EXPECT_TRUE(cookies[0].secure);
  EXPECT_EQ(cookies[0].expires, kFuture);
  EXPECT_EQ(std::filesystem::directory_iterator(dir_ + "/sub/dir")->path(), path_)
      << "no temporary file left behind";
}

TEST_F(CookieFileTest, DamagedFileIsIgnoredAndReplaced) {
  for (const std::string& garbage :
       {std::string("\x01\x02\xff garbage\n", 13), std::string("example.test\tTRUE\t/\n"),
        std::string("example.test\tMAYBE\t/\tFALSE\t1\tn\tv\n"),
        std::string("example.test\tFALSE\t/\tFALSE\t-5\tn\tv\n")}) {
    std::filesystem::create_directories(dir_ + "/sub/dir");
    std::ofstream(path_, std::ios::binary)
        << "example.test\tFALSE\t/\tFALSE\t" << kFuture << "\tgood\t1\n"
        << garbage;
    CookieStore store(path_);
    EXPECT_THAT(store.Snapshot(), IsEmpty());
    store.Put(Make("fresh", "1", kFuture));
    EXPECT_THAT(CookieStore(path_).Snapshot(), ElementsAre(Field(&Cookie::name, "fresh")));
  }
}

TEST(CookieStoreTest, MergeKeepsOtherExchangesChanges) {
  CookieStore store("");
  store.Put(Make("shared", "old", 0));
  store.Put(Make("deleted", "x", 0));
  store.Put(Make("raced", "r", 0));
  const auto before = store.Snapshot();

  // Meanwhile another exchange changes "raced".
  store.Put(Make("raced", "newer", 0));
  // This exchange changed "shared", deleted "deleted" and "raced", and added "added".
  store.Merge(before, {Make("shared", "new", 0), Make("added", "1", 0)});

  std::map<std::string, std::string> values;
  for (const auto& cookie : store.Snapshot()) values[cookie.name] = cookie.value;
  EXPECT_EQ(values, (std::map<std::string, std::string>{
                        {"added", "1"}, {"raced", "newer"}, {"shared", "new"}}));
}

TEST(CookieStoreTest, ExpiredCookieDeletes) {
  CookieStore store("");
  store.Put(Make("a", "1", kFuture));
  store.Put(Make("a", "", 1));
  EXPECT_THAT(store.Snapshot(), IsEmpty());
}

TEST(CookieEngineTest, SetCookieBelongsToTheHostOrItsDomain) {
  struct Case {
    const char* host;
    const char* text;
    bool stored;
    const char* domain;
    bool subdomains;
  } cases[] = {
      {"www.example.test", "a=1", true, "www.example.test", false},
      {"www.example.test", "a=1; Domain=example.test", true, ".example.test", true},
      {"www.example.test", "a=1; domain=.EXAMPLE.test; path=/x", true, ".example.test", true},
      {"www.example.test", "a=1; domain=other.test", false, "", false},
      {"www.example.test", "a=1; domain=ample.test", false, "", false},
      {"127.0.0.1", "a=1; path=/", true, "127.0.0.1", false},
      {"h", "a=1\r\nX: y", false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto cookie = ParseSetCookie(c.host, c.text);
    ASSERT_EQ(cookie.has_value(), c.stored);
    if (!cookie) continue;
    EXPECT_EQ(cookie->domain, c.domain);
    EXPECT_EQ(cookie->include_subdomains, c.subdomains);
    EXPECT_EQ(cookie->name, "a");
    EXPECT_EQ(cookie->value, "1");
  }
  const auto expires = ParseSetCookie("h.test", "e=1; Expires=Fri, 01 Jan 2100 00:00:00 GMT");
  ASSERT_TRUE(expires);
  EXPECT_EQ(expires->expires, kFuture);
}

}  // namespace
}  // namespace wininet
