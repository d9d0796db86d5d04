// Handle checks and the export table; no server needed.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/wininet/wininet.h"

namespace wininet {
namespace {

// Each call in the loop takes a request handle, so the live internet and connection handles are
// the wrong kind there, next to a null pointer, the address of a plain int, an integer cast to a
// handle and a closed request. Every call must fail for all six.
TEST(WinInetHandlesTest, WrongStaleAndClosedHandlesFailWithoutTouchingThem) {
  HINTERNET internet = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, "", "", 0);
  ASSERT_NE(internet, nullptr);
  // Nothing listens on port 1 of loopback, yet the connect must succeed, so opening a connection
  // needs no server; the send near the end relies on this port staying closed.
  HINTERNET connection =
      InternetConnectA(internet, "127.0.0.1", 1, "", "", INTERNET_SERVICE_HTTP, 0, 0);
  ASSERT_NE(connection, nullptr);
  HINTERNET request = HttpOpenRequestA(connection, "GET", "/", "HTTP/1.1", "", nullptr, 0, 0);
  ASSERT_NE(request, nullptr);
  int not_a_handle = 0;
  // This request is closed at once, so its pointer is a value the layer issued but must no longer
  // accept.
  HINTERNET closed = HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0);
  ASSERT_TRUE(InternetCloseHandle(closed));

  char buffer[16];
  DWORD count = 0;
  DWORD length = sizeof buffer;
  for (HINTERNET bad :
       {static_cast<HINTERNET>(nullptr), static_cast<HINTERNET>(&not_a_handle),
        reinterpret_cast<HINTERNET>(uintptr_t{0xdeadbeef}), closed, internet, connection}) {
    EXPECT_FALSE(HttpSendRequestA(bad, "", 0, nullptr, 0));
    EXPECT_FALSE(InternetReadFile(bad, buffer, sizeof buffer, &count));
    EXPECT_FALSE(HttpQueryInfoA(bad, HTTP_QUERY_RAW_HEADERS_CRLF, buffer, &length, nullptr));
    // Opening a request needs a connection handle, so the live connection is swapped for the
    // internet handle to keep it a wrong kind; the other entries pass unchanged.
    EXPECT_EQ(HttpOpenRequestA(bad == connection ? internet : bad, "GET", "/", nullptr, nullptr,
                               nullptr, 0, 0),
              nullptr);
  }
  // A request handle is not an internet handle, so connecting through it is refused.
  EXPECT_EQ(InternetConnectA(request, "h", 80, "", "", INTERNET_SERVICE_HTTP, 0, 0), nullptr);
  // The first close of this handle succeeded above, so only the second close is checked here.
  EXPECT_FALSE(InternetCloseHandle(closed)) << "closed twice";
  EXPECT_FALSE(InternetCloseHandle(nullptr));

  // Before a send there is nothing to read or query.
  EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &count));
  EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer, &length, nullptr));

  // Closing the internet handle first leaves its children usable until they are closed.
  EXPECT_TRUE(InternetCloseHandle(internet));
  // Once closed, the internet handle is refused even though its connection and request are still
  // open.
  EXPECT_EQ(InternetConnectA(internet, "h", 80, "", "", INTERNET_SERVICE_HTTP, 0, 0), nullptr);
  EXPECT_FALSE(HttpSendRequestA(request, "", 0, nullptr, 0)) << "nothing listens on port 1";
  EXPECT_TRUE(InternetCloseHandle(request));
  EXPECT_TRUE(InternetCloseHandle(connection));
}

// Every refused call returns null and opens nothing, so only the two handles that succeed are
// closed at the end.
TEST(WinInetHandlesTest, BadArgumentsAreRefused) {
  // Access type 0 matches none of the open types; proxy access with an empty proxy list is refused
  // as well.
  EXPECT_EQ(InternetOpenA("a", 0, "", "", 0), nullptr) << "unknown access type";
  EXPECT_EQ(InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, "", "", 0), nullptr) << "no proxy";
  // Null agent and proxy strings are accepted for direct access.
  HINTERNET internet = InternetOpenA(nullptr, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(internet, nullptr);
  // Each of these hosts is empty or holds a slash, an at sign, a question mark or a space, and is
  // refused.
  for (const char* host : {"", "a/b", "user@host", "host?x", "a b"}) {
    EXPECT_EQ(InternetConnectA(internet, host, 80, "", "", INTERNET_SERVICE_HTTP, 0, 0), nullptr)
        << host;
  }
  // Service 1 is not INTERNET_SERVICE_HTTP, which is the only service accepted here.
  EXPECT_EQ(InternetConnectA(internet, "h", 80, "", "", 1, 0, 0), nullptr) << "not HTTP";
  HINTERNET connection = InternetConnectA(internet, "h", 80, "", "", INTERNET_SERVICE_HTTP, 0, 0);
  ASSERT_NE(connection, nullptr);
  // A verb holding a space or CR LF could split the request line or add a header line, so both are
  // refused, as is a path with a space and an unknown version.
  EXPECT_EQ(HttpOpenRequestA(connection, "GE T", "/", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(HttpOpenRequestA(connection, "GET\r\nX: 1", "/", nullptr, nullptr, nullptr, 0, 0),
            nullptr);
  EXPECT_EQ(HttpOpenRequestA(connection, "GET", "/a b", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(HttpOpenRequestA(connection, "GET", "/", "HTTP/9", nullptr, nullptr, 0, 0), nullptr);
  InternetCloseHandle(connection);
  InternetCloseHandle(internet);
}

// WinInetProcAddress maps a name to an entry point through the current export table;
// ReplaceWinInetExports installs a caller's table.
TEST(WinInetExportsTest, NamesResolveToTheEntriesAndCanBeReplaced) {
  const struct {
    const char* name;
    void* entry;
  } expected[] = {
      {"InternetOpenA", reinterpret_cast<void*>(&InternetOpenA)},
      {"InternetConnectA", reinterpret_cast<void*>(&InternetConnectA)},
      {"HttpOpenRequestA", reinterpret_cast<void*>(&HttpOpenRequestA)},
      {"HttpSendRequestA", reinterpret_cast<void*>(&HttpSendRequestA)},
      {"InternetReadFile", reinterpret_cast<void*>(&InternetReadFile)},
      {"HttpQueryInfoA", reinterpret_cast<void*>(&HttpQueryInfoA)},
      {"InternetCloseHandle", reinterpret_cast<void*>(&InternetCloseHandle)},
      {"InternetSetCookieA", reinterpret_cast<void*>(&InternetSetCookieA)},
      {"InternetQueryOptionA", reinterpret_cast<void*>(&InternetQueryOptionA)},
  };
  // Each of the nine names must resolve to the address of the function of the same name.
  for (const auto& e : expected) EXPECT_EQ(WinInetProcAddress(e.name), e.entry) << e.name;
  // Lookup is case-sensitive: the lowercase name fails, as do an unlisted name and null.
  EXPECT_EQ(WinInetProcAddress("internetopena"), nullptr);
  EXPECT_EQ(WinInetProcAddress("InternetGetCookieA"), nullptr);
  EXPECT_EQ(WinInetProcAddress(nullptr), nullptr);

  int marker = 0;
  // The address of a local int is only compared, never called.
  const WinInetExport replacement[] = {{"InternetOpenA", &marker}};
  ReplaceWinInetExports(replacement, 1);
  EXPECT_EQ(WinInetProcAddress("InternetOpenA"), &marker);
  // The replacement stands for the whole table, so a name it lacks no longer resolves.
  EXPECT_EQ(WinInetProcAddress("InternetReadFile"), nullptr);
  // A null table with count 0 brings the built-in entries back, which later tests in the process
  // use.
  ReplaceWinInetExports(nullptr, 0);
  EXPECT_EQ(WinInetProcAddress("InternetOpenA"), reinterpret_cast<void*>(&InternetOpenA));
}

}  // namespace
}  // namespace wininet
