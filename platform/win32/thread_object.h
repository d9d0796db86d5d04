// The object behind a thread handle, shared by the thread services and the wait.
#pragma once

#include <QAbstractEventDispatcher>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/win32/types.h"

namespace win32 {

// Lives on the heap while its handle is open or its thread runs; any thread may use it.
struct ThreadObject {
  // Marks the handle signalled and wakes every waiter; false when it already was.
  bool Signal();
  [[nodiscard]] bool IsSignalled();

  std::atomic<int> references{0};
  std::mutex mutex;
  bool signalled = false;                                      // guarded by mutex
  std::vector<QAbstractEventDispatcher*> waiting_dispatchers;  // guarded by mutex
  std::condition_variable ended_condition;
};

// The object a handle from CreateThread points to.
[[nodiscard]] ThreadObject* ThreadFromHandle(HANDLE handle);

}  // namespace win32
