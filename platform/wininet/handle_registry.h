// The objects behind HINTERNET values, with a kind tag, found through a process-wide registry
// so that a wrong, stale or closed handle is detected and never dereferenced.
#pragma once

#include <memory>
#include <string>

#include "platform/wininet/http_exchange.h"
#include "platform/wininet/wininet.h"

namespace wininet {

enum class HandleKind { kInternet, kConnection, kRequest };

// The base of every handle object. Thread: any for the immutable parts; see each kind.
struct HandleObject {
  explicit HandleObject(HandleKind handle_kind) : kind(handle_kind) {}
  virtual ~HandleObject() = default;
  const HandleKind kind;
};

// An internet handle: the agent and the proxy settings. Immutable.
struct InternetObject : HandleObject {
  InternetObject() : HandleObject(HandleKind::kInternet) {}
  std::string agent;
  std::string proxy_list;  // empty: direct
  std::string bypass_list;
};

// A connection handle: the server of later requests. Immutable; keeps its internet object
// alive, so it stays usable after the internet handle is closed.
struct ConnectionObject : HandleObject {
  ConnectionObject() : HandleObject(HandleKind::kConnection) {}
  std::shared_ptr<const InternetObject> internet;
  std::string host;
  INTERNET_PORT port = 0;
};

// A request handle. Thread: the one thread that uses the handle at a time.
struct RequestObject : HandleObject {
  RequestObject() : HandleObject(HandleKind::kRequest) {}
  std::shared_ptr<const ConnectionObject> connection;
  std::string verb;
  std::string object_name;
  bool http_1_0 = false;
  std::string referrer;
  std::string accept_types;  // joined by ", "; empty when none were given
  DWORD flags = 0;
  HttpExchange exchange;
};

// Registers `object` and returns its new handle; handle values are never reused.
HINTERNET RegisterHandle(std::shared_ptr<HandleObject> object);

// The object of `handle` when it is open and of `kind`; nullptr otherwise.
std::shared_ptr<HandleObject> FindHandle(HINTERNET handle, HandleKind kind);

// Typed FindHandle.
template <typename Object>
std::shared_ptr<Object> Find(HINTERNET handle, HandleKind kind) {
  return std::static_pointer_cast<Object>(FindHandle(handle, kind));
}

// Closes `handle`; false when it is not open. The object goes when its last user lets go.
bool UnregisterHandle(HINTERNET handle);

}  // namespace wininet
