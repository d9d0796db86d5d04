// A cookie file of the run's own, so that no test or benchmark reads or writes the user's.
// Lives on the thread that made it; one at a time per process.
#pragma once

#include <string>

namespace test_support {

// Makes a fresh temporary folder and names its cookies.txt to the HTTP layer through
// SPEEDUP_COOKIE_FILE; the folder is removed with the object.
class PrivateCookieFile {
 public:
  PrivateCookieFile();
  ~PrivateCookieFile();
  PrivateCookieFile(const PrivateCookieFile&) = delete;
  PrivateCookieFile& operator=(const PrivateCookieFile&) = delete;

  // The cookie file's path; empty when no folder could be made.
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace test_support
