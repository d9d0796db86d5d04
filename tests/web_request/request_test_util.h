// Shared set-up of the tests that run WebRequest through the real HTTP layer: an application
// object for the waits, a cookie file of the test's own, and local servers.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>

#include "platform/runtime/text.h"
#include "tests/support/local_servers.h"
#include "tests/support/private_cookie_file.h"

namespace web_request::testing {

// Set up once per test program, on its main thread.
class RequestTestEnvironment : public ::testing::Environment {
 public:
  // Points the cookie store at a fresh file and creates the application object.
  void SetUp() override;
  // Drops the application object and the cookie file.
  void TearDown() override;

  // The servers: "web" (nginx with the fixed files below), "script" (scripted Python
  // server) and "proxy" (tinyproxy). Started on first use.
  static test_support::LocalServers& Servers();

  // "http://127.0.0.1:PORT" + path of the named server.
  static std::string Url(const std::string& server, const std::string& path);

 private:
  int argc_ = 1;
  char name_[16] = "request_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<test_support::PrivateCookieFile> cookie_file_;
  std::unique_ptr<QCoreApplication> application_;
};

// The 94 GBK bytes WebRequest returns on a time-out.
[[nodiscard]] const std::string& TimeOutBytes();

}  // namespace web_request::testing
