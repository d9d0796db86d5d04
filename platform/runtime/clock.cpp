#include "platform/runtime/clock.h"

#include <chrono>

namespace runtime {

uint32_t UptimeMilliseconds() {
  const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  // Keeping the low 32 bits gives the wrap-around of a 32-bit tick count.
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

}  // namespace runtime
