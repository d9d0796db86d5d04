#include "web_request/url_parts.h"

#include <gtest/gtest.h>

#include "tests/platform/runtime/text_test_util.h"

namespace web_request {
namespace {

using runtime::Text;

struct UrlRow {
  const char* name;
  Text url;
  Text host;
  Text path;
  int32_t port;
};

class UrlPartsTest : public testing::TestWithParam<UrlRow> {};

TEST_P(UrlPartsTest, HostPathPort) {
  const UrlRow& row = GetParam();
  EXPECT_EQ(UrlHost(row.url), row.host);
  EXPECT_EQ(UrlPath(row.url), row.path);
  EXPECT_EQ(UrlPort(row.url), row.port);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UrlPartsTest,
    testing::Values(
        UrlRow{"Full", "http://Server:8080/a/b?x=1", "server", "/a/b?x=1", 8080},
        UrlRow{"NoSlash", "http://Server", "server", "/", 80},
        UrlRow{"RootSlash", "http://Server/", "server", "/", 80},
        UrlRow{"PortNoSlash", "http://Server:8080", "server", "/", 8080},
        UrlRow{"QueryWithoutSlashStaysInHost", "http://Server?x=1", "server?x=1", "/", 80},
        UrlRow{"NumberAtStartOfPortText", "http://Server:8080?x=1", "server", "/", 8080},
        UrlRow{"NothingAfterColon", "http://Server:/x", "server", "/x", 0},
        UrlRow{"PortNotANumber", "http://Server:abc/x", "server", "/x", 0},
        UrlRow{"HttpsWithPort", "https://Server:8443/a", "server", "/a", 8443},
        UrlRow{"HttpsWithoutPort", "https://Server/a", "server", "/a", 443},
        UrlRow{"HttpsUpperCaseHasItsPortButNotItsHost", "HTTPS://Server:8443/a", "https",
               "//Server:8443/a", 8443},
        UrlRow{"HttpsInTheQueryOfHttp", "http://Server/login?next=https://x:1/", "server",
               "/login?next=https://x:1/", 80},
        UrlRow{"UpperCaseScheme", "HTTP://Server/a", "http", "//Server/a", 80},
        UrlRow{"HostInsideScheme", "http://p/x", "p", "//p/x", 80},
        UrlRow{"SecondSchemeInQuery", "http://Server/r?u=http://Other", "server",
               "/r?u=http://Other", 80},
        UrlRow{"Empty", "", "", "/", 80},
        UrlRow{"UserInfo", "http://User:secret@host/x", "user", "/x", 0},
        UrlRow{"UserInfoDigitPassword", "http://user:12ab@host/x", "user", "/x", 12},
        UrlRow{"NoScheme", "server:81/p", "server", "/p", 81},
        UrlRow{"SlashRightAfterPrefix", "http:///x", "", "///x", 80},
        UrlRow{"NegativePort", "http://q:-5/", "q", "/", -5},
        UrlRow{"PortAbove16Bits", "http://q:70000/", "q", "/", 70000},
        UrlRow{"PortBeyond32BitsKeepsLowBits", "http://q:4294967376/", "q", "/", 80},
        UrlRow{"PortBeyond64BitsIsZero", "http://q:99999999999999999999/", "q", "/", 0},
        UrlRow{"PortInfinityIsZero", "http://q:inf/", "q", "/", 0},
        UrlRow{"PortHexadecimalIsZero", "http://q:0x1F90/", "q", "/", 0},
        UrlRow{"PortExponent", "http://q:8e3/", "q", "/", 8000},
        UrlRow{"PortFraction", "http://q:80.9/", "q", "/", 80},
        UrlRow{"FullWidthPort", "http://q:\xA3\xB8\xA3\xB1/", "q", "/", 81},
        UrlRow{"PathKeepsCaseAndEscapes", "http://Q/A%20B#F", "q", "/A%20B#F", 80}),
    [](const testing::TestParamInfo<UrlRow>& info) { return info.param.name; });

TEST(UrlIsHttps, OnlyTheSchemeAtTheStartCounts) {
  const struct {
    Text url;
    bool https;
  } cases[] = {{"https://h/", true},
               {"HTTPS://h/", true},
               {"hTtPs://h", true},
               {"https://", true},
               {"http://h/login?next=https://x/", false},
               {" https://h/", false},
               {"https:/h", false},
               {"http://h/", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(UrlIsHttps(c.url), c.https) << c.url.bytes();
}

}  // namespace
}  // namespace web_request
