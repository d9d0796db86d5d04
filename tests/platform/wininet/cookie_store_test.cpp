/*
 * Exercises CookieStore and ParseSetCookie within one process. Each CookieFileTest gets a fresh
 * folder under /tmp and a file path two missing folders deep, and writes or reads that file
 * through one or more stores. Several stores on one path stand for clients sharing the file: each
 * Put saves, and a later store built on the path shows what was written. File checks cover the
 * mode, lines the store cannot parse, files it cannot read in full, leftover temporary files and
 * lines naming times of change. The CookieStoreTest cases build a store on an empty path to check
 * Merge, expiry and public-suffix rules, and the engine test checks which host may set which
 * domain.
 */
#include "platform/wininet/cookie_store.h"

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "platform/wininet/cookie_engine.h"

namespace wininet {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr int64_t kFuture = 4102444800;  // 2100-01-01

// Domain example.test, path /. In these tests an expires of 0 makes a session cookie and 1 a
// deletion.
Cookie Make(std::string name, std::string value, int64_t expires) {
  Cookie cookie;
  cookie.domain = "example.test";
  cookie.path = "/";
  cookie.name = std::move(name);
  cookie.value = std::move(value);
  cookie.expires = expires;
  return cookie;
}

// The name and value of each cookie the store holds alive.
std::map<std::string, std::string> ValuesByName(CookieStore& store) {
  std::map<std::string, std::string> values;
  // A later cookie of the same name overwrites an earlier one, so the map holds one value per
  // name.
  for (const auto& cookie : store.Snapshot()) values[cookie.name] = cookie.value;
  return values;
}

std::string FileContent(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

class CookieFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/cookie-store-test-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and returns that buffer, which is copied into dir_
    // before the buffer goes out of scope.
    dir_ = mkdtemp(dir);
    // sub/dir does not exist yet, so the store must create both folders before its first save.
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
    // Both Puts save before the store is destroyed at the end of the block.
    store.Put(persistent);
    store.Put(Make("session", "2", 0));
  }
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  CookieStore reloaded(path_);
  const auto cookies = reloaded.Snapshot();
  // Only the persistent cookie reaches the file; the session cookie with expires 0 is not written.
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].name, "kept");
  EXPECT_TRUE(cookies[0].http_only);
  EXPECT_TRUE(cookies[0].secure);
  EXPECT_EQ(cookies[0].expires, kFuture);
  // The folder's first entry is the cookie file itself, not a .new file from the save.
  EXPECT_EQ(std::filesystem::directory_iterator(dir_ + "/sub/dir")->path(), path_)
      << "no temporary file left behind";

  // The file stays one that libcurl reads.
  CURL* easy = curl_easy_init();
  ASSERT_NE(easy, nullptr);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, path_.c_str());
  // RELOAD makes libcurl read the file named by CURLOPT_COOKIEFILE now, so COOKIELIST returns its
  // lines in Netscape form.
  curl_easy_setopt(easy, CURLOPT_COOKIELIST, "RELOAD");
  curl_slist* list = nullptr;
  ASSERT_EQ(curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list), CURLE_OK);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->next, nullptr);
  // libcurl's single line parses back to the very cookie the store reloaded, flags and expiry
  // included.
  EXPECT_EQ(Cookie::FromNetscapeLine(list->data), cookies[0]);
  curl_slist_free_all(list);
  curl_easy_cleanup(easy);
}

TEST_F(CookieFileTest, LinesItCannotReadAreKeptAsTheyWere) {
  const std::string login =
      "example.test\tFALSE\t/\tFALSE\t" + std::to_string(kFuture) + "\tlogin\tsecret\n";
  struct Case {
    const char* name;
    std::string line;
  } cases[] = {
      {"binary garbage", std::string("\x01\x02\xff garbage\0x\r\n", 15)},
      {"too few fields", "example.test\tTRUE\t/\n"},
      {"bad flag", "example.test\tMAYBE\t/\tFALSE\t1\tn\tv\n"},
      {"negative expiry", "example.test\tFALSE\t/\tFALSE\t-5\tn\tv\n"},
      {"domain on a public suffix",
       ".com\tTRUE\t/\tFALSE\t" + std::to_string(kFuture) + "\tw\tv\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(dir_ + "/sub/dir");
    // The unreadable line comes first, then the login line.
    std::ofstream(path_, std::ios::binary) << c.line << login;
    ::testing::internal::CaptureStderr();
    {
      CookieStore store(path_);
      EXPECT_THAT(store.Snapshot(), ElementsAre(Field(&Cookie::name, "login")));
      store.Put(Make("fresh", "1", kFuture));
    }
    // Skipping such a line is silent, unlike a file that cannot be read in full.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The kept line now has a newline before it, so the save wrote other lines ahead of it. Its
    // bytes are still unchanged.
    EXPECT_THAT(FileContent(path_), HasSubstr("\n" + c.line)) << "the line stays byte for byte";
    EXPECT_THAT(CookieStore(path_).Snapshot(),
                ElementsAre(Field(&Cookie::name, "fresh"), Field(&Cookie::name, "login")));
  }
}

TEST_F(CookieFileTest, FileNotReadInFullIsLeftAsItIs) {
  const std::string login =
      "example.test\tFALSE\t/\tFALSE\t" + std::to_string(kFuture) + "\tlogin\tsecret\n";
  // 9 << 20 gives one line of 9 MiB.
  const std::string huge_line(9 << 20, 'x');
  struct Case {
    const char* name;
    std::string content;
    bool login_seen;
  } cases[] = {
      {"9 MiB line before the login", huge_line + "\n" + login, true},
      {"9 MiB line after the login", login + huge_line + "\n", true},
      {"9 MiB last line without an end", login + huge_line, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(dir_ + "/sub/dir");
    std::ofstream(path_, std::ios::binary) << c.content;
    ::testing::internal::CaptureStderr();
    {
      CookieStore store(path_);
      store.Put(Make("fresh", "1", kFuture));
      store.Put(Make("fresher", "2", kFuture));
      std::set<std::string> names;
      for (const auto& cookie : store.Snapshot()) names.insert(cookie.name);
      // The login line is seen in all three cases, wherever the huge line sits.
      EXPECT_EQ(names.contains("login"), c.login_seen);
      EXPECT_TRUE(names.contains("fresh") && names.contains("fresher")) << "kept in memory";
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, HasSubstr(path_));
    // The only newline is the last character, so the path was reported once even though two Puts
    // tried to save.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
    // Neither save replaced the file, so its bytes are the original content.
    EXPECT_TRUE(FileContent(path_) == c.content);
  }

  // A folder in the file's place cannot be read either.
  std::filesystem::remove(path_);
  // A folder at the cookie file's path; the store keeps its cookie in memory and leaves the folder
  // as it is.
  std::filesystem::create_directories(path_);
  ::testing::internal::CaptureStderr();
  CookieStore store(path_);
  store.Put(Make("fresh", "1", kFuture));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("cannot be read in full"));
  EXPECT_THAT(store.Snapshot(), ElementsAre(Field(&Cookie::name, "fresh")));
  EXPECT_TRUE(std::filesystem::is_directory(path_));
}

TEST_F(CookieFileTest, LooserModeIsTightenedOnLoad) {
  std::filesystem::create_directories(dir_ + "/sub/dir");
  std::ofstream(path_) << "example.test\tFALSE\t/\tFALSE\t" << kFuture << "\tlogin\t1\n";
  chmod(path_.c_str(), 0644);
  // Loading alone, through Snapshot, brings the 0644 file back to 0600.
  EXPECT_EQ(CookieStore(path_).Snapshot().size(), 1u);
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST_F(CookieFileTest, StaleTemporaryFileIsRemovedByTheNextSave) {
  std::filesystem::create_directories(dir_ + "/sub/dir");
  // The kind of file a save killed between writing and renaming would leave.
  std::ofstream(path_ + ".new") << "left by a save that was killed";
  // The first save in that folder removes the stale file, and only its own cookie is read back.
  CookieStore(path_).Put(Make("a", "1", kFuture));
  EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));
  EXPECT_THAT(CookieStore(path_).Snapshot(), ElementsAre(Field(&Cookie::name, "a")));
}

// Two stores on one file stand for two running clients.
TEST_F(CookieFileTest, ClientsSharingTheFileApplyTheirChangesInTheOrderOfSaves) {
  CookieStore first(path_);
  CookieStore second(path_);
  first.Put(Make("both", "first", kFuture));
  first.Put(Make("doomed", "x", kFuture));
  // second had not read the file before, so its first Snapshot shows the two cookies first saved.
  EXPECT_EQ(second.Snapshot().size(), 2u) << "the second client reads what the first saved";

  // Each save applies only its own client's changes: the second never touched "doomed" or
  // "both", so its save keeps what the first saved before it.
  second.Put(Make("unrelated", "1", kFuture));
  // An expiry of 1 is in the past, so this Put deletes doomed.
  first.Put(Make("doomed", "", 1));
  first.Put(Make("both", "first again", kFuture));
  second.Put(Make("own", "2", kFuture));

  CookieStore reader(path_);
  // second saved before first deleted doomed and reset both. Its later save of own keeps those two
  // changes: doomed stays gone and both keeps first's newer value.
  EXPECT_EQ(ValuesByName(reader), (std::map<std::string, std::string>{
                                      {"both", "first again"}, {"own", "2"}, {"unrelated", "1"}}))
      << "the deleted cookie stays deleted, the one saved later wins";

  // A cookie set after another client's deletion comes back.
  second.Put(Make("doomed", "reborn", kFuture));
  first.Put(Make("both", "third", kFuture));
  auto values = ValuesByName(first);
  EXPECT_EQ(values["doomed"], "reborn");
  EXPECT_EQ(values["both"], "third");
}

// Earlier versions wrote the time of each change beside the cookies: such a file is read, those
// lines go at the next save, and the change saved last wins whatever time they named.
TEST_F(CookieFileTest, TimesOfAnEarlierVersionAreReadPastAndDropped) {
  std::filesystem::create_directories(dir_ + "/sub/dir");
  const std::string cookie_line = "example.test\tFALSE\t/\tFALSE\t" + std::to_string(kFuture);
  std::ofstream(path_) << "# Netscape HTTP Cookie File\n"
                       << "#set-at 99999999999999999\n"
                       << cookie_line << "\tlogin\tfrom-the-future\n"
                       << "#deleted-at 9223372036854775807\texample.test\t/\tother\n"
                       << "#set-at 1\n"
                       << cookie_line << "\tother\tkept\n"
                       << "#deleted-at 1\texample.test\t/\tlogin\n";
  {
    CookieStore store(path_);
    // Neither kind of timed # line has any effect on load. other survives a deletion line carrying
    // the largest int64, and login survives one carrying 1.
    EXPECT_THAT(store.Snapshot(), ElementsAre(Field(&Cookie::value, "from-the-future"),
                                              Field(&Cookie::value, "kept")));
    store.Put(Make("login", "now", kFuture));
  }
  // After the save, neither #set-at nor #deleted-at line remains.
  EXPECT_THAT(FileContent(path_), Not(HasSubstr("-at ")));
  CookieStore reader(path_);
  // The new Put of login wins over the value the old lines gave it, and other is kept.
  EXPECT_EQ(ValuesByName(reader),
            (std::map<std::string, std::string>{{"login", "now"}, {"other", "kept"}}));
}

// A session cookie is the process's own: it replaces a persistent one of its identity, here and
// in the file, and what other clients save never replaces it.
TEST_F(CookieFileTest, SessionCookiesStayWithTheirProcess) {
  CookieStore first(path_);
  CookieStore second(path_);
  first.Put(Make("login", "persistent", kFuture));
  ASSERT_EQ(second.Snapshot().size(), 1u);
  second.Put(Make("login", "second's session", 0));
  // second's session cookie has the same identity, so it deletes the persistent one in the file
  // and a new reader sees nothing.
  EXPECT_THAT(CookieStore(path_).Snapshot(), IsEmpty()) << "the persistent one is deleted";

  first.Put(Make("login", "first's session", 0));
  second.Put(Make("login", "persistent again", kFuture));
  // first's save takes in second's persistent login for the file, yet first's own view keeps its
  // session value.
  first.Put(Make("unrelated", "1", kFuture));
  EXPECT_EQ(ValuesByName(first),
            (std::map<std::string, std::string>{{"login", "first's session"}, {"unrelated", "1"}}));
  // second last saved before first added unrelated, and its snapshot does not show it.
  EXPECT_EQ(ValuesByName(second),
            (std::map<std::string, std::string>{{"login", "persistent again"}}));
  CookieStore reader(path_);
  EXPECT_EQ(ValuesByName(reader), (std::map<std::string, std::string>{{"login", "persistent again"},
                                                                      {"unrelated", "1"}}));
  // Neither session value was ever written to the file.
  EXPECT_THAT(FileContent(path_), Not(HasSubstr("session")));
}

TEST(CookieStoreTest, MergeKeepsOtherExchangesChanges) {
  CookieStore store("");
  store.Put(Make("shared", "old", 0));
  store.Put(Make("deleted", "x", 0));
  store.Put(Make("raced", "r", 0));
  // before holds shared=old, deleted=x and raced=r, as they stood when this exchange began.
  const auto before = store.Snapshot();

  // Meanwhile another exchange changes "raced".
  store.Put(Make("raced", "newer", 0));
  // This exchange changed "shared", deleted "deleted" and "raced", and added "added".
  store.Merge(before, {Make("shared", "new", 0), Make("added", "1", 0)});

  // raced keeps newer because it changed after before was taken, so this exchange's removal of it
  // loses. deleted, unchanged since before, goes; shared and added take this exchange's values.
  EXPECT_EQ(ValuesByName(store), (std::map<std::string, std::string>{
                                     {"added", "1"}, {"raced", "newer"}, {"shared", "new"}}));
}

TEST(CookieStoreTest, CookieScopedToAPublicSuffixIsNeverStored) {
  CookieStore store("");
  // Each domain is a public suffix; neither Put nor a Merge from an empty before stores it.
  for (const char* domain : {".com", ".co.uk", ".github.io"}) {
    Cookie wide = Make("wide", "1", kFuture);
    wide.domain = domain;
    wide.include_subdomains = true;
    store.Put(wide);
    store.Merge({}, {wide});
  }
  EXPECT_THAT(store.Snapshot(), IsEmpty());
}

TEST(CookieStoreTest, ExpiredCookieDeletes) {
  CookieStore store("");
  store.Put(Make("a", "1", kFuture));
  // The past expiry replaces a with nothing.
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
      {"a.example.com", "a=1; domain=example.com", true, ".example.com", true},
      {"a.example.com", "a=1; domain=com", false, "", false},
      {"a.example.co.uk", "a=1; domain=.co.uk", false, "", false},
      {"a.example.co.uk", "a=1; domain=example.co.uk", true, ".example.co.uk", true},
      {"a.github.io", "a=1; domain=github.io", false, "", false},
      {"github.io", "a=1; domain=github.io", true, "github.io", false},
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
  // The Expires date given is the moment kFuture names, so it parses to that number of seconds.
  EXPECT_EQ(expires->expires, kFuture);
}

}  // namespace
}  // namespace wininet
