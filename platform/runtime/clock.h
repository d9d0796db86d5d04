// Time since start-up, as the run time counts it.
#pragma once

#include <cstdint>

namespace runtime {

// Milliseconds since an arbitrary fixed start, from a monotonic clock, as a 32-bit count
// that wraps after about 49.7 days (like GetTickCount). Any thread.
[[nodiscard]] uint32_t UptimeMilliseconds();

}  // namespace runtime
