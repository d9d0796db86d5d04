// One-time set-up of the HTTP library for the process.
#pragma once

namespace wininet {

// Initialises libcurl once, before the first handle of any thread; safe to call from any
// thread, any number of times. There is no matching clean-up: nothing may block process exit.
void EnsureCurlGlobalInit();

}  // namespace wininet
