/*
 * Checks ProxyForScheme, which picks from a proxy list of bare or scheme=host entries, split by
 * spaces or semicolons, the proxy URL for one scheme, and NoProxyHosts, which turns a bypass list
 * into a comma-separated host list.
 */
#include "platform/wininet/proxy_list.h"

#include <gtest/gtest.h>

namespace wininet {
namespace {

TEST(ProxyListTest, PicksTheEntryForTheScheme) {
  struct Case {
    const char* list;
    const char* http;
    const char* https;
  } cases[] = {
      {"http=p:8080", "http://p:8080", ""},
      {"p:3128", "http://p:3128", "http://p:3128"},
      {"https=s:1;http=h:2", "http://h:2", "http://s:1"},
      {"  a:1   http=h:2 ", "http://h:2", "http://a:1"},
      {"HTTP=h:2", "http://h:2", ""},
      {"http=h:2 http=other:3", "http://h:2", ""},
      {"socks=s:1", "", ""},
      {"http=", "", ""},
      {"", "", ""},
      {"http://full:9", "http://full:9", "http://full:9"},
  };
  // A scheme's own entry beats a bare one, the first duplicate wins, scheme names ignore case and
  // a bare entry keeps a scheme it already has.
  for (const auto& c : cases) {
    EXPECT_EQ(ProxyForScheme(c.list, "http"), c.http) << c.list;
    EXPECT_EQ(ProxyForScheme(c.list, "https"), c.https) << c.list;
  }
}

TEST(ProxyListTest, BypassListBecomesHostList) {
  // Semicolons, spaces and commas all split hosts, and <local> is dropped.
  EXPECT_EQ(NoProxyHosts("a.example; b.example <local>,c"), "a.example,b.example,c");
  EXPECT_EQ(NoProxyHosts(""), "");
}

}  // namespace
}  // namespace wininet
