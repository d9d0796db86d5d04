/*
 * Turns the open call's proxy and bypass lists into the proxy URL and the no-proxy host list that
 * libcurl takes. Both split their input with one helper that drops the empty entries between
 * adjacent separators.
 */
#include "platform/wininet/proxy_list.h"

#include <algorithm>
#include <vector>

#include "platform/wininet/ascii_text.h"

namespace wininet {
namespace {

std::vector<std::string_view> SplitEntries(std::string_view list, std::string_view separators) {
  std::vector<std::string_view> entries;
  size_t start = 0;
  while (start < list.size()) {
    const size_t end = std::min(list.find_first_of(separators, start), list.size());
    if (end > start) entries.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::string AsProxyUrl(std::string_view address) {
  if (address.find("://") != std::string_view::npos) return std::string(address);
  return "http://" + std::string(address);
}

}  // namespace

std::string ProxyForScheme(std::string_view proxy_list, std::string_view scheme) {
  std::string_view bare;
  for (const auto entry : SplitEntries(proxy_list, " \t;")) {
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      if (bare.empty()) bare = entry;
    } else if (EqualsIgnoreCase(entry.substr(0, equals), scheme) && equals + 1 < entry.size()) {
      return AsProxyUrl(entry.substr(equals + 1));
    }
  }
  return bare.empty() ? std::string() : AsProxyUrl(bare);
}

std::string NoProxyHosts(std::string_view bypass_list) {
  std::string hosts;
  for (const auto entry : SplitEntries(bypass_list, " \t;,")) {
    if (EqualsIgnoreCase(entry, "<local>")) continue;
    if (!hosts.empty()) hosts += ',';
    hosts += entry;
  }
  return hosts;
}

}  // namespace wininet
