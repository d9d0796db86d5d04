#include "platform/wininet/handle_registry.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace wininet {
namespace {

struct Registry {
  std::mutex mutex;
  // Handle values count up from an odd start, far from addresses a stray pointer would hold.
  uintptr_t next = 0x1001;
  std::unordered_map<uintptr_t, std::shared_ptr<HandleObject>> objects;
};

Registry& TheRegistry() {
  // Never destroyed: a thread may still close a handle while the process ends.
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

HINTERNET RegisterHandle(std::shared_ptr<HandleObject> object) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const uintptr_t value = registry.next;
  registry.next += 2;
  registry.objects.emplace(value, std::move(object));
  return reinterpret_cast<HINTERNET>(value);
}

std::shared_ptr<HandleObject> FindHandle(HINTERNET handle, HandleKind kind) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (found == registry.objects.end() || found->second->kind != kind) return nullptr;
  return found->second;
}

bool UnregisterHandle(HINTERNET handle) {
  std::shared_ptr<HandleObject> closed;
  Registry& registry = TheRegistry();
  {
    std::lock_guard lock(registry.mutex);
    const auto found = registry.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (found == registry.objects.end()) return false;
    closed = std::move(found->second);
    registry.objects.erase(found);
  }
  // `closed` goes here, outside the lock: ending a transfer may take a moment.
  return true;
}

}  // namespace wininet
