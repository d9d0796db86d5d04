// Public suffixes ("com", "co.uk", "github.io"): names under which many unrelated owners hold
// hosts, so no cookie may be scoped to one of them.
#pragma once

#include <string_view>

namespace wininet {

// True when `domain` (any case, one leading dot allowed) is on the public-suffix list, in its
// ICANN or its private section. Unknown top-level names ("test") are not. Thread: any.
// Example: IsPublicSuffix("co.uk") and IsPublicSuffix(".github.io") are true,
// IsPublicSuffix("example.com") is false.
[[nodiscard]] bool IsPublicSuffix(std::string_view domain);

// True when a reply from `host` may scope a cookie to `domain` (its Domain attribute): the
// domain is the host itself, or the host lies under it and the domain is no public suffix.
// Hosts and domains are compared in any case; one leading dot of `domain` is ignored; an IP
// address accepts only itself. Thread: any.
[[nodiscard]] bool CookieDomainAcceptable(std::string_view host, std::string_view domain);

}  // namespace wininet
