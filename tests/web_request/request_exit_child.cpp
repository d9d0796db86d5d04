// A program that abandons a request inside its exchange and ends: argv[1] is the URL of a
// stalling server, argv[2] "return" (main returns) or "exit" (immediate process exit).
// Prints "timed out" when the request gave the time-out message.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/web_request/request_test_util.h"
#include "web_request/request_driver.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  QCoreApplication application(argc, argv);
  runtime::Text url = argv[1];
  const runtime::ByteSet result = web_request::WebRequest(url, 0, {}, {}, {}, {}, 1);
  if (result.bytes() == web_request::testing::TimeOutBytes()) std::puts("timed out");
  std::fflush(stdout);
  if (std::strcmp(argv[2], "exit") == 0) std::_Exit(0);
  return 0;
}
