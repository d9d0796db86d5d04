// Real HTTP peers for tests (nginx, tinyproxy, a scripted Python server) on free loopback
// ports, started through local_servers.py (its docstring lists the config and the scripted
// paths) and stopped when the object goes. Thread: the test's.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

namespace test_support {

class LocalServers {
 public:
  // Starts the servers of `config_json`; ok() tells whether all of them listen.
  explicit LocalServers(const std::string& config_json);
  ~LocalServers();
  LocalServers(const LocalServers&) = delete;
  LocalServers& operator=(const LocalServers&) = delete;

  bool ok() const { return ready_; }
  // The port of the server `name`; 0 when it is unknown.
  int Port(const std::string& name) const;
  // "http://127.0.0.1:PORT" of the server `name`.
  std::string Url(const std::string& name) const;
  // The temporary directory holding the servers' files and logs.
  const std::string& Dir() const { return dir_; }

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  bool ready_ = false;
  std::map<std::string, int> ports_;
  std::string dir_;
};

}  // namespace test_support
