/*
 * Makes a private folder under /tmp and points SPEEDUP_COOKIE_FILE at a cookies.txt inside it,
 * overwriting any earlier value. The destructor removes the folder, ignoring errors, but leaves
 * the variable set.
 */
#include "tests/support/private_cookie_file.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace test_support {

PrivateCookieFile::PrivateCookieFile() {
  char pattern[] = "/tmp/speedup-cookies-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return;
  folder_ = pattern;
  path_ = folder_ + "/cookies.txt";
  setenv("SPEEDUP_COOKIE_FILE", path_.c_str(), 1);
}

PrivateCookieFile::~PrivateCookieFile() {
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

}  // namespace test_support
