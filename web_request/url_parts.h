// Host, path and port of a URL, cut at byte positions (no URL grammar).
#pragma once

#include <cstdint>

#include "platform/runtime/text.h"

namespace web_request {

// The authority's host, lower-cased: the URL less every "https://" and "http://" (exact
// case), cut before the first "/" and then before the first ":".
[[nodiscard]] runtime::Text UrlHost(const runtime::Text& url);

// From the first "/" at or after the first occurrence of the host to the end; "/" when none.
[[nodiscard]] runtime::Text UrlPath(const runtime::Text& url);

// True when the URL begins with "https://" in any letter case. UrlIsHttps("HTTPS://h/") is
// true; UrlIsHttps("http://h/?next=https://x/") is false.
[[nodiscard]] bool UrlIsHttps(const runtime::Text& url);

// The number behind the authority's colon (the scheme's port when there is no colon: 443 for
// an https URL, else 80; 0 when no number follows the colon), truncated to 32 bits; no range
// check. UrlPort("https://h:8443/") == 8443; UrlPort("https://h/") == 443.
[[nodiscard]] int32_t UrlPort(const runtime::Text& url);

}  // namespace web_request
