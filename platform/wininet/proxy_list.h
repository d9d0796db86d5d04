// The proxy-list syntax of the open call: which proxy serves a request of a given scheme.
#pragma once

#include <string>
#include <string_view>

namespace wininet {

// The proxy for a request of `scheme` ("http" or "https") from a proxy list: entries separated
// by blanks or ';', each "SCHEME=HOST:PORT" (for that scheme only) or "HOST:PORT" (for every
// scheme); a scheme's own entry wins over a bare one, the first of each kind counts. Gives a
// proxy URL ("http://HOST:PORT"), or the empty text when no entry applies (a direct request).
std::string ProxyForScheme(std::string_view proxy_list, std::string_view scheme);

// A bypass list (entries separated by blanks, ';' or ','; "<local>" is ignored) as the
// comma-separated host list that libcurl's no-proxy option takes.
std::string NoProxyHosts(std::string_view bypass_list);

}  // namespace wininet
