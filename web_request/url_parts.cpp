/*
 * Splits a URL into host, path, scheme and port by searching and slicing its bytes. Positions from
 * FindText are 1-based, and a value of 0 or less means not found.
 */
#include "web_request/url_parts.h"

namespace web_request {
namespace {

using runtime::Text;

constexpr const char* kHttpPrefix = "http://";
constexpr const char* kHttpsPrefix = "https://";
constexpr int32_t kHttpPrefixLength = 7;
constexpr int32_t kHttpsPrefixLength = 8;

// What stands before the first separator, or the whole text when there is none.
Text CutBeforeFirst(const Text& text, const Text& separator) {
  // With "a:b" and ":", at is 2, so the result is TextLeft 1, which is "a".
  const int32_t at = runtime::FindText(text, separator, 1, false);
  return at > 0 ? runtime::TextLeft(text, at - 1) : text;
}

}  // namespace

Text UrlHost(const Text& url) {
  Text host = runtime::ReplaceOccurrences(url, kHttpsPrefix, "", 1, runtime::kAllOccurrences, true);
  host = runtime::ReplaceOccurrences(host, kHttpPrefix, "", 1, runtime::kAllOccurrences, true);
  host = CutBeforeFirst(host, "/");
  // The cut at ":" comes after the cut at "/", so a colon in the path cannot shorten the host.
  host = CutBeforeFirst(host, ":");
  return runtime::LowerCaseText(host);
}

Text UrlPath(const Text& url) {
  const Text host = UrlHost(url);
  // The first occurrence anywhere, the scheme included; -1 as the next start means byte 1.
  const int32_t host_at = runtime::FindText(url, host, 1, true);
  const int32_t slash_at = runtime::FindText(url, "/", host_at, true);
  if (slash_at <= 0) return "/";
  return runtime::TextRight(url, runtime::TextByteLength(url) - slash_at + 1);
}

bool UrlIsHttps(const Text& url) {
  return runtime::TextCompare(runtime::TextLeft(url, kHttpsPrefixLength), kHttpsPrefix, false) == 0;
}

int32_t UrlPort(const Text& url) {
  const bool https = UrlIsHttps(url);
  int32_t prefix_length = https ? kHttpsPrefixLength : 0;
  if (!https &&
      runtime::TextCompare(runtime::TextLeft(url, kHttpPrefixLength), kHttpPrefix, false) == 0) {
    prefix_length = kHttpPrefixLength;
  }
  Text authority;
  if (prefix_length > 0) {
    // The search starts after the scheme so that its "//" is skipped.
    const int32_t slash_at = runtime::FindText(url, "/", prefix_length + 1, true);
    authority = slash_at < 1
                    ? runtime::SpliceText(url, 1, prefix_length)
                    : runtime::TextMiddle(url, prefix_length + 1, slash_at - prefix_length - 1);
  } else {
    const int32_t slash_at = runtime::FindText(url, "/", 1, true);
    authority = slash_at < 1 ? url : runtime::TextLeft(url, slash_at - 1);
  }

  Text port_text = https ? "443" : "80";
  const int32_t colon_at = runtime::FindText(authority, ":", 1, true);
  if (colon_at > 0) {
    // For "h:81" colon_at is 2, so the last 4-2=2 bytes "81" are kept.
    port_text = runtime::TextRight(authority, runtime::TextByteLength(authority) - colon_at);
  }
  return runtime::ToInteger(runtime::ParseNumber(port_text));
}

}  // namespace web_request
