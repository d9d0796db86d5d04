#include "platform/wininet/public_suffix.h"

#include <libpsl.h>

#include <string>

#include "platform/wininet/ascii_text.h"

namespace wininet {
namespace {

// The newer of the list built into libpsl and the one the system keeps up to date: the list
// libcurl's own cookie engine consults, so both judge a domain alike.
const psl_ctx_t* SuffixList() {
  // Never freed: the list serves the whole process.
  static const psl_ctx_t* const list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return list;
}

std::string Canonical(std::string_view name) {
  if (name.starts_with('.')) name.remove_prefix(1);
  return LowerAscii(name);
}

}  // namespace

bool IsPublicSuffix(std::string_view domain) {
  const std::string name = Canonical(domain);
  // Without a list every name counts as public: no Domain cookie rather than one too wide.
  return !SuffixList() ||
         psl_is_public_suffix2(SuffixList(), name.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE);
}

bool CookieDomainAcceptable(std::string_view host, std::string_view domain) {
  const std::string lower_host = LowerAscii(host);
  const std::string name = Canonical(domain);
  if (lower_host == name) return true;
  return SuffixList() &&
         psl_is_cookie_domain_acceptable(SuffixList(), lower_host.c_str(), name.c_str());
}

}  // namespace wininet
