#include "tests/web_request/request_test_util.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/win32/gbk_literal.h"

namespace web_request::testing {

namespace {

// Raw bytes travel through the JSON config as \u00XX escapes (the harness writes latin-1).
constexpr const char* kServers = R"({"servers": [
  {"name": "web", "kind": "nginx", "files": {
     "utf8.txt": "\u00e4\u00b8\u00ad\u00e6\u0096\u0087",
     "big5.txt": "\u00b0\u00ea\u00bb\u0079",
     "zero.bin": "a\u0000b",
     "small.txt": "small"}},
  {"name": "script", "kind": "scripted"},
  {"name": "proxy", "kind": "tinyproxy"}]})";

}  // namespace

void RequestTestEnvironment::SetUp() {
  cookie_file_ = std::make_unique<test_support::PrivateCookieFile>();
  application_ = std::make_unique<QCoreApplication>(argc_, argv_);
}

void RequestTestEnvironment::TearDown() {
  application_.reset();
  cookie_file_.reset();
}

test_support::LocalServers& RequestTestEnvironment::Servers() {
  // Left running until exit on purpose: abandoned workers may still talk to them.
  static auto* servers = new test_support::LocalServers(kServers);
  return *servers;
}

std::string RequestTestEnvironment::Url(const std::string& server, const std::string& path) {
  return Servers().Url(server) + path;
}

const std::string& TimeOutBytes() {
  static const std::string bytes =
      win32::GbkText(
          "超时返回，指定网站不能访问，或者你的网络出现问题，你可以把参数中的＂超时返回＂的值"
          "设置长一些。")
          .bytes();
  return bytes;
}

}  // namespace web_request::testing
