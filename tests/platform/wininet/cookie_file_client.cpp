// A client process for the cookie-file tests: sets persistent cookies through InternetSetCookieA
// in the cookie file that SPEEDUP_COOKIE_FILE names.
//   cookie_file_client set PREFIX COUNT    sets PREFIX0 .. PREFIX<COUNT-1>, then ends
//   cookie_file_client churn SECONDS       sets "churn" to a rising number until the time is up
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/wininet/wininet.h"

namespace {

constexpr const char* kUrl = "http://app.example.test/";
constexpr const char* kExpires = "; expires=Fri, 01 Jan 2100 00:00:00 GMT";

bool Set(const std::string& name, const std::string& value) {
  return wininet::InternetSetCookieA(kUrl, name.c_str(), (value + kExpires).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 3) return 2;
  const std::string mode = argv[1];
  if (mode == "set" && argc == 4) {
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
      if (!Set(argv[2] + std::to_string(i), std::to_string(i))) return 1;
    }
    return 0;
  }
  if (mode == "churn" && argc == 3) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    for (long i = 0; std::chrono::steady_clock::now() < end; ++i) Set("churn", std::to_string(i));
    return 0;
  }
  return 2;
}
