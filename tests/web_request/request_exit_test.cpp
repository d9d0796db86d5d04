// The process ends cleanly, exit code 0, while an abandoned worker is inside its exchange.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/web_request/request_test_util.h"

// The process environment, handed unchanged to the child.
extern char** environ;

namespace web_request {
namespace {

struct ChildResult {
  int exit_code = -1;
  std::string output;
};

// Runs the child program with the URL and mode and collects its stdout and exit code. If the pipe
// or the spawn fails, exit_code stays -1.
ChildResult RunChild(const std::string& url, const std::string& mode) {
  int out[2];
  // O_CLOEXEC keeps the read end out of the child. The dup2 action still gives the child the write
  // end, as its stdout.
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::string program = SPEEDUP_EXIT_CHILD;
  std::string url_argument = url;
  std::string mode_argument = mode;
  char* argv[] = {program.data(), url_argument.data(), mode_argument.data(), nullptr};
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its own write end. Otherwise read never sees end of file after the child
  // exits, and the loop below waits forever.
  close(out[1]);
  ChildResult result;
  char buffer[256];
  for (ssize_t n; spawned && (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    result.output.append(buffer, n);
  }
  close(out[0]);
  int status = 0;
  // Only a normal exit sets exit_code. A child ended by a signal leaves -1.
  if (spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new testing::RequestTestEnvironment);

TEST(RequestExit, EndsWithCodeZeroWhileAWorkerIsInsideItsExchange) {
  ASSERT_TRUE(testing::RequestTestEnvironment::Servers().ok());
  const std::string url = testing::RequestTestEnvironment::Url("script", "/stall?bytes=10");
  // Both a plain return from main and an immediate _Exit must end with code 0 after printing the
  // time-out line.
  for (const char* mode : {"return", "exit"}) {
    const ChildResult child = RunChild(url, mode);
    EXPECT_EQ(child.exit_code, 0) << mode;
    EXPECT_EQ(child.output, "timed out\n") << mode;
  }
}

}  // namespace
}  // namespace web_request
