/*
 * Starts the local_servers Python harness with the JSON config as its only argument and talks to
 * it through two pipes. The constructor reads the harness's stdout line by line: port lines fill
 * the name-to-port map, a dir line sets the folder, and a ready line ends the wait. If the output
 * ends before a ready line, ok() stays false. The write end of the child's stdin stays open for
 * the object's life, because closing it in the destructor is the stop signal.
 */
#include "tests/support/local_servers.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

extern char** environ;

namespace test_support {

LocalServers::LocalServers(const std::string& config_json) {
  int to_child[2];
  int from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0) return;
  if (pipe2(from_child, O_CLOEXEC) != 0) {
    close(to_child[0]);
    close(to_child[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, to_child[1]);
  posix_spawn_file_actions_addclose(&actions, from_child[0]);
  std::string python = "/usr/bin/python3";
  std::string script = SPEEDUP_LOCAL_SERVERS_SCRIPT;
  std::string config = config_json;
  char* argv[] = {python.data(), script.data(), config.data(), nullptr};
  const bool spawned = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's copies of the child's ends lets fgets see end of file once the harness
  // exits. It also means the harness sees end of input only when stdin_fd_ closes.
  close(to_child[0]);
  close(from_child[1]);
  stdin_fd_ = to_child[1];
  if (!spawned) {
    pid_ = -1;
    close(from_child[0]);
    return;
  }
  FILE* out = fdopen(from_child[0], "r");
  char line[4096];
  while (out && std::fgets(line, sizeof line, out)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "port") {
      std::string name;
      int port = 0;
      words >> name >> port;
      ports_[name] = port;
    } else if (word == "dir") {
      words >> dir_;
    } else if (word == "ready") {
      ready_ = true;
      break;
    }
  }
  if (out) std::fclose(out);
}

LocalServers::~LocalServers() {
  // Closing the harness's stdin tells it to stop its servers and clean up.
  if (stdin_fd_ >= 0) close(stdin_fd_);
  if (pid_ <= 0) return;
  for (int i = 0; i < 200; ++i) {
    // Waits up to 200 polls of 50 ms, about 10 s, for the harness to exit on its own before
    // killing it; the final waitpid reaps it either way.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

int LocalServers::Port(const std::string& name) const {
  const auto found = ports_.find(name);
  return found == ports_.end() ? 0 : found->second;
}

std::string LocalServers::Url(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(Port(name));
}

}  // namespace test_support
