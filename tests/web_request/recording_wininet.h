// A recording stand-in for the WinINet operations, installed before the first exchange
// so that the worker's exact calls can be checked. Single-threaded: the tests run the worker
// on their own thread.
#pragma once

#include <string>
#include <vector>

namespace web_request::testing {

// One call: the operation's name, then its arguments as texts. Handles are "internet",
// "connection" and "request"; a null pointer is "<null>"; numbers are decimal.
using Call = std::vector<std::string>;

// What the stand-in answers.
struct Script {
  bool open_fails = false;
  bool connect_fails = false;
  bool open_request_fails = false;
  std::vector<std::string> reads;  // one chunk per read, then reads of 0 bytes
  bool read_fails_after_chunks = false;
  std::string raw_headers;  // fails as the real one does when it needs more than 2048 bytes
  bool query_writes_nothing = false;
  std::string reply_url;  // INTERNET_OPTION_URL; empty: the option fails without a size
};

// Installs the stand-in (once per process) and starts a new recording with this script.
void StartRecording(Script script);

// The calls since StartRecording, in order.
[[nodiscard]] const std::vector<Call>& RecordedCalls();

// The recorded calls of one operation.
[[nodiscard]] std::vector<Call> CallsOf(const std::string& name);

// The data bytes handed to the last HttpSendRequestA.
[[nodiscard]] const std::string& SentData();

}  // namespace web_request::testing
