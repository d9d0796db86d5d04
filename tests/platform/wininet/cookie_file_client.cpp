// A client process for the cookie-file tests: sets cookies through InternetSetCookieA in the
// cookie file that SPEEDUP_COOKIE_FILE names.
//   cookie_file_client set PREFIX COUNT    sets PREFIX0 .. PREFIX<COUNT-1>, then ends
//   cookie_file_client churn SECONDS       sets "churn" to a rising number until the time is up
//   cookie_file_client script              takes one command a line from standard input and
//                                          answers each with one line:
//     set NAME VALUE       a persistent cookie; answers "ok" or "failed"
//     session NAME VALUE   a session cookie; answers "ok" or "failed"
//     delete NAME          an expired cookie; answers "ok" or "failed"
//     get NAME             the value the process would send, or "-" when it holds none
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/wininet/cookie_store.h"
#include "platform/wininet/wininet.h"

namespace {

constexpr const char* kUrl = "http://app.example.test/";
constexpr const char* kExpires = "; expires=Fri, 01 Jan 2100 00:00:00 GMT";
constexpr const char* kExpired = "; expires=Thu, 01 Jan 1970 00:00:01 GMT";

bool Set(const std::string& name, const std::string& data) {
  return wininet::InternetSetCookieA(kUrl, name.c_str(), data.c_str());
}

std::string ValueSent(const std::string& name) {
  for (const auto& cookie : wininet::ProcessCookieStore().Snapshot()) {
    if (cookie.name == name) return cookie.value;
  }
  return "-";
}

int RunScript() {
  for (std::string line; std::getline(std::cin, line);) {
    std::istringstream words(line);
    std::string command, name, value;
    words >> command >> name >> value;
    std::string answer;
    if (command == "get") {
      answer = ValueSent(name);
    } else {
      bool done = false;
      if (command == "set") done = Set(name, value + kExpires);
      if (command == "session") done = Set(name, value);
      if (command == "delete") done = Set(name, std::string("x") + kExpired);
      answer = done ? "ok" : "failed";
    }
    std::cout << answer << std::endl;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) return 2;
  const std::string mode = argv[1];
  if (mode == "set" && argc == 4) {
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
      if (!Set(argv[2] + std::to_string(i), std::to_string(i) + kExpires)) return 1;
    }
    return 0;
  }
  if (mode == "churn" && argc == 3) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    for (long i = 0; std::chrono::steady_clock::now() < end; ++i) {
      Set("churn", std::to_string(i) + kExpires);
    }
    return 0;
  }
  if (mode == "script" && argc == 2) return RunScript();
  return 2;
}
