#include "platform/wininet/cookie_engine.h"

#include <memory>
#include <string>

#include "platform/wininet/ascii_text.h"
#include "platform/wininet/curl_global.h"
#include "platform/wininet/public_suffix.h"

namespace wininet {
namespace {

// The value of the cookie's Domain attribute, without a leading dot; nullopt when absent.
std::optional<std::string> DomainAttribute(std::string_view set_cookie) {
  std::optional<std::string> domain;
  size_t pos = set_cookie.find(';');
  while (pos != std::string_view::npos) {
    const size_t next = set_cookie.find(';', pos + 1);
    const std::string_view attribute = TrimBlanks(set_cookie.substr(pos + 1, next - pos - 1));
    const size_t equals = attribute.find('=');
    if (LowerAscii(TrimBlanks(attribute.substr(0, equals))) == "domain" &&
        equals != std::string_view::npos) {
      std::string_view value = TrimBlanks(attribute.substr(equals + 1));
      if (value.starts_with('.')) value.remove_prefix(1);
      // The last Domain attribute wins, as in the cookie engine.
      domain = LowerAscii(value);
    }
    pos = next;
  }
  return domain;
}

}  // namespace

void LoadCookies(CURL* easy, const std::vector<Cookie>& cookies) {
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  for (const auto& cookie : cookies) {
    curl_easy_setopt(easy, CURLOPT_COOKIELIST, cookie.ToNetscapeLine().c_str());
  }
}

std::vector<Cookie> ReadCookies(CURL* easy) {
  std::vector<Cookie> cookies;
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return cookies;
  for (const curl_slist* item = list; item; item = item->next) {
    if (auto cookie = Cookie::FromNetscapeLine(item->data)) cookies.push_back(std::move(*cookie));
  }
  curl_slist_free_all(list);
  return cookies;
}

std::optional<Cookie> ParseSetCookie(std::string_view host, std::string_view set_cookie) {
  const std::string lower_host = LowerAscii(host);
  if (lower_host.empty() || set_cookie.find_first_of("\r\n") != std::string_view::npos) {
    return std::nullopt;
  }
  auto domain = DomainAttribute(set_cookie);
  if (domain && !CookieDomainAcceptable(lower_host, *domain)) return std::nullopt;
  // A host that is itself a public suffix may keep a cookie, but for itself alone.
  if (domain && IsPublicSuffix(*domain)) domain.reset();

  // The engine of a scratch transfer parses the attributes; the line names the domain because
  // a cookie without one is dropped when no request host is known.
  EnsureCurlGlobalInit();
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(),
                                                                 &curl_easy_cleanup);
  if (!easy) return std::nullopt;
  curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");
  std::string line = "Set-Cookie: " + std::string(set_cookie);
  if (!domain) line += "; domain=" + lower_host;
  curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str());
  auto cookies = ReadCookies(easy.get());
  if (cookies.size() != 1) return std::nullopt;
  Cookie cookie = std::move(cookies.front());
  cookie.domain = LowerAscii(cookie.domain);
  if (!domain) {
    cookie.domain = lower_host;
    cookie.include_subdomains = false;
  }
  return cookie;
}

}  // namespace wininet
