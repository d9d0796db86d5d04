// The cookie file shared by real client processes: saves at once, saves killed midway, a file
// the client may not read.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/wininet/cookie_store.h"
#include "tests/support/private_cookie_file.h"

extern char** environ;

namespace wininet {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr uid_t kNobody = 65534;

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// How a client process runs.
struct Launch {
  bool as_nobody = false;
  // Talks over its standard input and output (the "script" mode).
  bool scripted = false;
  // Runs with its wall clock this many seconds ahead of the machine's.
  int clock_ahead_seconds = 0;
};

// One run of the client program, its standard error going to a file.
class Client {
 public:
  Client(std::vector<std::string> args, const std::string& stderr_path, Launch launch = {}) {
    std::vector<std::string> command;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    if (launch.as_nobody) {
      command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    if (launch.clock_ahead_seconds) {
      command.insert(command.end(), {"/usr/bin/faketime", "-f",
                                     "+" + std::to_string(launch.clock_ahead_seconds) + "s"});
      // The clock library is preloaded ahead of the sanitizer's run time.
      const char* asan = std::getenv("ASAN_OPTIONS");
      std::erase_if(environment,
                    [](const std::string& entry) { return entry.starts_with("ASAN_OPTIONS="); });
      environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                            ":verify_asan_link_order=0");
      environment.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    }
    command.push_back(COOKIE_FILE_CLIENT);
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : command) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0666);
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    if (launch.scripted && pipe2(input, O_CLOEXEC) == 0 && pipe2(output, O_CLOEXEC) == 0) {
      posix_spawn_file_actions_adddup2(&actions, input[0], 0);
      posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    }
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    for (const int end : {input[0], output[1]}) {
      if (end >= 0) close(end);
    }
    to_client_ = input[1];
    from_client_ = output[0];
  }
  // Sends one command of the script mode; the client's answer, or "" when none came in 30 s.
  std::string Ask(const std::string& command) {
    const std::string line = command + "\n";
    if (write(to_client_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
    std::string answer;
    for (char c = 0; c != '\n';) {
      pollfd ready{from_client_, POLLIN, 0};
      if (poll(&ready, 1, 30000) != 1 || read(from_client_, &c, 1) != 1) return "";
      if (c != '\n') answer += c;
    }
    return answer;
  }
  // The exit code; -1 when it did not start or end by itself.
  int Wait() {
    for (int* end : {&to_client_, &from_client_}) {
      if (*end >= 0) close(std::exchange(*end, -1));
    }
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
  int to_client_ = -1;
  int from_client_ = -1;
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

  Client client({"set", "fresh", "2"}, ErrorsPath(), {.as_nobody = as_nobody});
  ASSERT_EQ(client.Wait(), 0);
  const std::string said = ReadAll(ErrorsPath());
  EXPECT_THAT(said, HasSubstr(cookie_file_.path() + " cannot be read in full"));
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
  chmod(cookie_file_.path().c_str(), 0600);
  EXPECT_EQ(ReadAll(cookie_file_.path()), login);
}

// A session cookie is its process's own: another client's session and saves never touch it, and
// the file keeps no trace of it.
TEST_F(CookieFileProcessTest, EachClientKeepsItsOwnSessionCookie) {
  Client first({"script"}, ErrorsPath(), {.scripted = true});
  Client second({"script"}, ErrorsPath(), {.scripted = true});
  ASSERT_EQ(first.Ask("session sid first"), "ok");
  ASSERT_EQ(second.Ask("session sid second"), "ok");
  ASSERT_EQ(second.Ask("set saved-by-second 1"), "ok");
  ASSERT_EQ(first.Ask("set saved-by-first 2"), "ok");
  EXPECT_EQ(first.Ask("get sid"), "first");
  EXPECT_EQ(second.Ask("get sid"), "second");
  EXPECT_EQ(first.Ask("get saved-by-second"), "1") << "a save takes in the other's changes";
  ASSERT_EQ(second.Ask("set again-by-second 3"), "ok");
  EXPECT_EQ(second.Ask("get sid"), "second");
  EXPECT_EQ(second.Ask("get saved-by-first"), "2");
  EXPECT_THAT(ReadAll(cookie_file_.path()), Not(HasSubstr("sid")));
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);
  EXPECT_EQ(ReadAll(ErrorsPath()), "");
}

// The cookie the service set last is the one sent, whatever the clocks of the clients that
// set the earlier ones said.
TEST_F(CookieFileProcessTest, CookieSetLastWinsOverOneSetUnderAClockAhead) {
  Client ahead({"script"}, ErrorsPath(), {.scripted = true, .clock_ahead_seconds = 600});
  ASSERT_EQ(ahead.Ask("set sid old"), "ok");
  ASSERT_EQ(ahead.Wait(), 0);

  Client on_time({"script"}, ErrorsPath(), {.scripted = true});
  ASSERT_EQ(on_time.Ask("get sid"), "old");
  ASSERT_EQ(on_time.Ask("set sid new"), "ok");
  EXPECT_EQ(on_time.Ask("get sid"), "new");
  ASSERT_EQ(on_time.Wait(), 0);
  Client next({"script"}, ErrorsPath(), {.scripted = true});
  EXPECT_EQ(next.Ask("get sid"), "new");
  EXPECT_EQ(ReadAll(ErrorsPath()), "");
}

// A client stopped while it holds the file's lock delays another's save by about 2 s at most;
// the change waits in memory and the next save writes it.
TEST_F(CookieFileProcessTest, LockHeldByAStoppedClientDelaysASaveOnlyBriefly) {
  Client client({"script"}, ErrorsPath(), {.scripted = true});
  ASSERT_EQ(client.Ask("set before 1"), "ok");
  const std::string folder_path = Folder();
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int folder = open(folder_path.c_str(), O_RDONLY | O_DIRECTORY);
    if (folder < 0 || flock(folder, LOCK_EX) != 0) _exit(1);
    raise(SIGSTOP);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
  ASSERT_TRUE(WIFSTOPPED(status)) << "stopped holding the lock";

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Ask("set waiting 2"), "ok");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_EQ(client.Ask("get waiting"), "2");
  EXPECT_EQ(client.Ask("set also-waiting 3"), "ok");
  EXPECT_EQ(NamesInFile(), std::set<std::string>{"before"});

  kill(holder, SIGCONT);
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_EQ(client.Ask("set after 4"), "ok");
  EXPECT_EQ(NamesInFile(), (std::set<std::string>{"after", "also-waiting", "before", "waiting"}));
  EXPECT_EQ(client.Wait(), 0);
  const std::string said = ReadAll(ErrorsPath());
  EXPECT_THAT(said, HasSubstr(cookie_file_.path()));
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
}

}  // namespace
}  // namespace wininet
