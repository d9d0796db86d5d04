// Moves cookies between the process cookie store and one transfer's own cookie engine.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/wininet/cookie_store.h"

namespace wininet {

// Turns on the transfer's cookie engine and loads `cookies` into it. Thread: the transfer's.
void LoadCookies(CURL* easy, const std::vector<Cookie>& cookies);

// Every cookie the transfer's engine holds now. Thread: the transfer's.
std::vector<Cookie> ReadCookies(CURL* easy);

// Parses a Set-Cookie value ("name=value; attributes") received from `host`: a cookie without
// a Domain attribute, or whose Domain is the host and a public suffix, belongs to the host
// alone; one whose Domain does not cover the host or is a public suffix above it, or that
// cannot be parsed, gives nullopt.
std::optional<Cookie> ParseSetCookie(std::string_view host, std::string_view set_cookie);

}  // namespace wininet
