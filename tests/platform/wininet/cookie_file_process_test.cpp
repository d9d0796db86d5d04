// The cookie file shared by real client processes: saves at once, saves killed midway, a file
// the client may not read.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/wininet/cookie_store.h"
#include "tests/support/private_cookie_file.h"

extern char** environ;

namespace wininet {
namespace {

using ::testing::HasSubstr;

constexpr uid_t kNobody = 65534;

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// One run of the client program, its standard error going to a file.
class Client {
 public:
  explicit Client(std::vector<std::string> args, const std::string& stderr_path,
                  bool as_nobody = false) {
    std::vector<std::string> command;
    if (as_nobody) {
      command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    command.push_back(COOKIE_FILE_CLIENT);
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : command) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // The exit code; -1 when it did not start or end by itself.
  int Wait() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    Wait();
  }
  ~Client() { Kill(); }

 private:
  pid_t pid_ = -1;
};

class CookieFileProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(cookie_file_.path().empty()); }

  std::string Folder() const { return std::filesystem::path(cookie_file_.path()).parent_path(); }
  std::string ErrorsPath() const { return Folder() + "/../" + errors_name_; }
  void TearDown() override { std::filesystem::remove(ErrorsPath()); }

  std::set<std::string> NamesInFile() const {
    std::set<std::string> names;
    for (const auto& cookie : CookieStore(cookie_file_.path()).Snapshot())
      names.insert(cookie.name);
    return names;
  }

  test_support::PrivateCookieFile cookie_file_;
  const std::string errors_name_ = "cookie-client-errors-" + std::to_string(getpid());
};

TEST_F(CookieFileProcessTest, TwoClientsSavingAtOnceLoseNothing) {
  std::set<std::string> expected;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string first = "r" + std::to_string(round) + "first";
    const std::string second = "r" + std::to_string(round) + "second";
    Client one({"set", first, "50"}, ErrorsPath());
    Client two({"set", second, "50"}, ErrorsPath());
    ASSERT_EQ(one.Wait(), 0);
    ASSERT_EQ(two.Wait(), 0);
    for (int i = 0; i < 50; ++i) {
      expected.insert(first + std::to_string(i));
      expected.insert(second + std::to_string(i));
    }
    EXPECT_EQ(NamesInFile(), expected);
  }
  EXPECT_EQ(ReadAll(ErrorsPath()), "");
}

TEST_F(CookieFileProcessTest, SavesKilledMidwayLeaveAWholeFileAndNoStrayOnes) {
  // A large jar, so that most of a client's time goes into saving it.
  constexpr int kJar = 3000;
  {
    std::ofstream file(cookie_file_.path());
    for (int i = 0; i < kJar; ++i) {
      file << "app.example.test\tFALSE\t/\tFALSE\t4102444800\tjar" << i << "\t"
           << std::string(60, 'v') << "\n";
    }
  }
  std::minstd_rand random(12345);
  std::uniform_int_distribution<int> delay_ms(0, 30);
  // Each save puts a new file in place.
  const auto file_id = [&] {
    struct stat info {};
    stat(cookie_file_.path().c_str(), &info);
    return info.st_ino;
  };
  const std::string temp = cookie_file_.path() + ".new";
  for (int kill = 0; kill < 30; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const ino_t before = file_id();
    Client client({"churn", "30"}, ErrorsPath());
    // Once the first save is done the client does nothing but save.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (file_id() == before && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(file_id(), before) << "the client saved";
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    client.Kill();
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      // Only the moment between naming the new file and renaming it leaves one, and the next
      // save removes it.
      const bool known = entry.path() == cookie_file_.path() || entry.path() == temp;
      EXPECT_TRUE(known) << entry.path();
    }
    std::set<std::string> names = NamesInFile();
    names.erase("churn");
    EXPECT_EQ(names.size(), static_cast<size_t>(kJar));
  }
  EXPECT_EQ(ReadAll(ErrorsPath()), "") << "every file was read in full";

  Client last({"set", "last", "1"}, ErrorsPath());
  ASSERT_EQ(last.Wait(), 0);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
    files.push_back(entry.path().filename());
  }
  EXPECT_EQ(files, std::vector<std::string>{"cookies.txt"});
  EXPECT_EQ(NamesInFile().size(), static_cast<size_t>(kJar + 2));
}

TEST_F(CookieFileProcessTest, FileTheClientMayNotReadIsLeftAsItIs) {
  const std::string login = "app.example.test\tFALSE\t/\tFALSE\t4102444800\tlogin\tsecret\n";
  std::ofstream(cookie_file_.path()) << login;
  // Root reads any file: the client then runs as nobody, owner of the folder and the file.
  const bool as_nobody = geteuid() == 0;
  if (as_nobody) {
    ASSERT_EQ(chown(Folder().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(cookie_file_.path().c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(chmod(cookie_file_.path().c_str(), 0200), 0);

  Client client({"set", "fresh", "2"}, ErrorsPath(), as_nobody);
  ASSERT_EQ(client.Wait(), 0);
  const std::string said = ReadAll(ErrorsPath());
  EXPECT_THAT(said, HasSubstr(cookie_file_.path() + " cannot be read in full"));
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
  chmod(cookie_file_.path().c_str(), 0600);
  EXPECT_EQ(ReadAll(cookie_file_.path()), login);
}

}  // namespace
}  // namespace wininet
