#include "platform/runtime/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace runtime {
namespace {

TEST(UptimeMilliseconds, AdvancesWithTime) {
  const uint32_t before = UptimeMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Unsigned subtraction stays right across the 32-bit wrap.
  EXPECT_GE(static_cast<uint32_t>(UptimeMilliseconds() - before), 30u);
}

}  // namespace
}  // namespace runtime
