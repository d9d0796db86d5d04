#include "platform/wininet/curl_global.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <mutex>

namespace wininet {

void EnsureCurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] {
    // OpenSSL would otherwise free its locks from an exit handler while a request that the
    // program walked away from may still be inside a TLS call on its worker thread.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    curl_global_init(CURL_GLOBAL_ALL);
  });
}

}  // namespace wininet
