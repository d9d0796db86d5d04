// WebRequest to named hosts over http and https, in a private network namespace of the test's
// own (tools/run_in_service_namespace with --map and --local-ca): the names resolve to
// 127.0.0.1, nginx answers for each of them on ports 80, 443 and 8443, and the only
// certificate authority trusted is one made for this run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <ostream>
#include <string>

#include "tests/web_request/request_test_util.h"
#include "web_request/request_driver.h"

namespace web_request {
namespace {

using runtime::Text;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RequestTestEnvironment;
using ::testing::StartsWith;

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RequestTestEnvironment);

// The header buffer as a reply that never came leaves it.
const std::string kNoReplyHeaders(2048, ' ');

std::string LocalCa() {
  const char* dir = getenv("SPEEDUP_LOCAL_CA");
  return dir != nullptr ? dir : "";
}

// One https server block: `name` on the ports given, with the certificate files named.
std::string TlsServer(const std::string& name, const std::string& listen,
                      const std::string& certificate, const std::string& body) {
  const std::string ca = LocalCa();
  return "server { " + listen + " server_name " + name + "; ssl_certificate " + ca + "/" +
         certificate + ".crt; ssl_certificate_key " + ca + "/" + certificate + ".key; " + body +
         " }\n";
}

// a.test redirects to b.test, each setting cookies of its own; secure.test holds a certificate
// of the local authority, self.test a self-signed one, wrong.test the one of secure.test.
std::string ServerConfig() {
  const std::string http =
      R"(server { listen 127.0.0.1:80; server_name a.test;
           location = /set-user {
             add_header Set-Cookie \"sid=USER; Path=/; Max-Age=3600\";
             return 200 \"user\"; }
           location = /to-b {
             add_header Set-Cookie \"hop=A; Path=/; Max-Age=3600\";
             return 302 http://b.test/welcome; }
           location = /to-b-as-a { return 302 http://a.test:x@b.test/welcome; }
           location = /login { return 200 \"login over http\"; }
           location = /cookie { return 200 \"a sees $http_cookie\"; } }
         server { listen 127.0.0.1:80; server_name b.test;
           location = /welcome {
             add_header Set-Cookie \"sid=OTHER; Path=/; Max-Age=3600\";
             return 200 \"welcome\"; }
           location = /cookie { return 200 \"b sees $http_cookie\"; } }
)" +
      TlsServer("secure.test", "listen 127.0.0.1:443 ssl; listen 127.0.0.1:8443 ssl;",
                "secure.test",
                R"(location = /hello { return 200 \"secure hello on $server_port\"; }
                  location = /moved {
                    add_header Set-Cookie \"hop=S; Path=/\";
                    return 302 /cookie; }
                  location = /cookie { return 200 \"secure sees $http_cookie\"; })") +
      TlsServer("self.test", "listen 127.0.0.1:443 ssl;", "self.test.self",
                R"(return 200 \"self-signed\";)") +
      TlsServer("wrong.test", "listen 127.0.0.1:443 ssl;", "secure.test",
                R"(return 200 \"another name\";)");
  return R"({"servers": [{"name": "hosts", "kind": "nginx", "http": ")" + http + R"("}]})";
}

class NamedHostsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_FALSE(LocalCa().empty()) << "run through tools/run_in_service_namespace --local-ca";
    // Left running until exit: abandoned workers may still talk to them.
    servers_ = new test_support::LocalServers(ServerConfig());
  }
  void SetUp() override { ASSERT_TRUE(servers_->ok()); }

  struct Reply {
    std::string body;
    std::string headers;
    std::string cookies;
  };
  static Reply Get(const std::string& url, const std::string& send_cookies = "",
                   bool allow_redirect = true) {
    Text url_text = url.c_str();
    Text headers;
    Text cookies;
    Reply reply;
    reply.body = WebRequest(url_text, 0, {}, {}, {}, send_cookies.c_str(), 20, &headers, RawResult,
                            &cookies, allow_redirect)
                     .bytes();
    reply.headers = headers.bytes();
    reply.cookies = cookies.bytes();
    return reply;
  }

  static test_support::LocalServers* servers_;
};

test_support::LocalServers* NamedHostsTest::servers_ = nullptr;

// The lines of the cookie file that name `domain`, with the fields after it.
std::string CookieFileLinesOf(const std::string& domain) {
  std::ifstream file(getenv("SPEEDUP_COOKIE_FILE"));
  std::string lines;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with(domain + "\t")) lines += line + "\n";
  }
  return lines;
}

TEST_F(NamedHostsTest, CookiesOfARedirectTargetStayWithTheTargetHost) {
  EXPECT_EQ(Get("http://a.test/set-user").cookies, "sid=USER;");

  const Reply redirected = Get("http://a.test/to-b");
  EXPECT_EQ(redirected.body, "welcome");
  EXPECT_EQ(redirected.cookies, "sid=OTHER;") << "the list holds the final reply's cookies";
  EXPECT_EQ(Get("http://a.test/to-b-as-a").body, "welcome") << "a user name that names a";

  const std::string a_sees = Get("http://a.test/cookie").body;
  EXPECT_THAT(a_sees, HasSubstr("sid=USER"));
  EXPECT_THAT(a_sees, HasSubstr("hop=A"));
  EXPECT_THAT(a_sees, Not(HasSubstr("OTHER")));
  EXPECT_EQ(Get("http://b.test/cookie").body, "b sees sid=OTHER");
  const std::string a_lines = CookieFileLinesOf("a.test");
  EXPECT_THAT(a_lines, HasSubstr("\tsid\tUSER\n"));
  EXPECT_THAT(a_lines, HasSubstr("\thop\tA\n"));
  EXPECT_THAT(a_lines, Not(HasSubstr("OTHER")));
  EXPECT_THAT(CookieFileLinesOf("b.test"), HasSubstr("\tsid\tOTHER\n"));
}

struct HttpsRow {
  const char* name;
  const char* url;
  const char* body;  // "": the failure result
};

void PrintTo(const HttpsRow& row, std::ostream* out) { *out << row.url; }

class HttpsRoad : public NamedHostsTest, public ::testing::WithParamInterface<HttpsRow> {};

TEST_P(HttpsRoad, GivesTheBodyOnlyOverATrustedConnectionToTheUrlsPort) {
  const Reply reply = Get(GetParam().url);
  EXPECT_EQ(reply.body, GetParam().body);
  if (*GetParam().body == '\0') {
    EXPECT_EQ(reply.headers, kNoReplyHeaders);
  } else {
    EXPECT_THAT(reply.headers, StartsWith("HTTP/1.1 200 OK\r\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HttpsRoad,
    ::testing::Values(
        HttpsRow{"TrustedCertificate", "https://secure.test/hello", "secure hello on 443"},
        HttpsRow{"SelfSignedCertificate", "https://self.test/", ""},
        HttpsRow{"CertificateForAnotherName", "https://wrong.test/", ""},
        HttpsRow{"PortOfAnHttpsUrl", "https://secure.test:8443/hello", "secure hello on 8443"},
        HttpsRow{"HttpsInTheQueryOfAnHttpUrl", "http://a.test/login?next=https://x/",
                 "login over http"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NamedHostsTest, HttpsKeepsTheCallersRedirectAndCookieChoices) {
  const Reply not_followed = Get("https://secure.test/moved", "", false);
  EXPECT_THAT(not_followed.headers, StartsWith("HTTP/1.1 302"));
  EXPECT_THAT(not_followed.headers, HasSubstr("\r\nLocation: https://secure.test/cookie\r\n"));
  EXPECT_THAT(not_followed.body, HasSubstr("302 Found"));

  // The caller's cookies go alone, also on the hop after a reply that set one.
  EXPECT_EQ(Get("https://secure.test/moved", "mine=1").body, "secure sees mine=1");
  EXPECT_EQ(Get("https://secure.test/moved").body, "secure sees hop=S");
}

}  // namespace
}  // namespace web_request
