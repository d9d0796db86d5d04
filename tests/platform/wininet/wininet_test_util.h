// Helpers for tests that run exchanges through the operations.
#pragma once

#include <string>

#include "platform/wininet/wininet.h"

namespace wininet::test_util {

// One finished exchange as a test sees it.
struct Reply {
  bool opened = false;   // every handle opened
  bool sent = false;     // HttpSendRequestA result
  bool read_ok = false;  // the last InternetReadFile result
  std::string body;
  std::string headers;  // raw reply headers (a large buffer)
  std::string url;      // INTERNET_OPTION_URL after the reads (a large buffer)
};

// What to send.
struct Exchange {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string path = "/";
  std::string verb = "GET";
  std::string headers;
  std::string body;
  DWORD flags = 0;
  DWORD access = INTERNET_OPEN_TYPE_DIRECT;
  std::string proxy;
  std::string agent = "TestAgent/1.0";
  DWORD read_size = 2048;
};

// Runs one exchange through the operations and closes every handle.
Reply RunExchange(const Exchange& exchange);

// The request head lines ("\r\n"-separated, up to the empty line) of an echo body.
std::string HeadLines(const std::string& echo_body);

}  // namespace wininet::test_util
