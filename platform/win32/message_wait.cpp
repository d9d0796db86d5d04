// The wait on a thread or the calling thread's events, on the Qt event dispatcher.
//
// The waiting thread registers its dispatcher with the thread object; the thread's end wakes
// that dispatcher. The wait sleeps in the dispatcher (events that arrive are dispatched
// there, and any of them ends the wait with 1), guarded by a single-shot timer for the
// time-out. A thread without a dispatcher, or a wake mask of 0, waits on a condition
// variable for the thread's end alone.
#include <QAbstractEventDispatcher>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>

#include "platform/win32/thread_object.h"
#include "platform/win32/threads.h"

namespace win32 {

namespace {

using Clock = std::chrono::steady_clock;

DWORD WaitForEnd(ThreadObject& thread, DWORD milliseconds) {
  std::unique_lock lock(thread.mutex);
  const auto ended = [&thread] { return thread.signalled; };
  if (milliseconds == INFINITE) {
    thread.ended_condition.wait(lock, ended);
    return WAIT_OBJECT_0;
  }
  return thread.ended_condition.wait_for(lock, std::chrono::milliseconds(milliseconds), ended)
             ? WAIT_OBJECT_0
             : WAIT_TIMEOUT;
}

// Keeps the dispatcher in the thread's list of waiters for its lifetime.
class WaiterRegistration {
 public:
  WaiterRegistration(ThreadObject& thread, QAbstractEventDispatcher* dispatcher)
      : thread_(thread), dispatcher_(dispatcher) {
    std::lock_guard lock(thread_.mutex);
    already_signalled_ = thread_.signalled;
    thread_.waiting_dispatchers.push_back(dispatcher_);
  }
  ~WaiterRegistration() {
    std::lock_guard lock(thread_.mutex);
    auto& waiters = thread_.waiting_dispatchers;
    waiters.erase(std::find(waiters.begin(), waiters.end(), dispatcher_));
  }
  WaiterRegistration(const WaiterRegistration&) = delete;
  WaiterRegistration& operator=(const WaiterRegistration&) = delete;

  [[nodiscard]] bool already_signalled() const { return already_signalled_; }

 private:
  ThreadObject& thread_;
  QAbstractEventDispatcher* dispatcher_;
  bool already_signalled_ = false;
};

DWORD WaitForEndOrEvent(ThreadObject& thread, QAbstractEventDispatcher* dispatcher,
                        DWORD milliseconds) {
  WaiterRegistration registration(thread, dispatcher);
  if (registration.already_signalled()) return WAIT_OBJECT_0;

  const bool endless = milliseconds == INFINITE;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  bool timer_fired = false;
  QObject::connect(&timer, &QTimer::timeout, [&timer_fired] { timer_fired = true; });
  for (;;) {
    if (!endless) {
      const auto remaining =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (remaining <= 0) return WAIT_TIMEOUT;
      // A QTimer holds an int; longer waits are made of several timer runs.
      timer.start(static_cast<int>(std::min<long long>(remaining, INT_MAX)));
    }
    timer_fired = false;
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    if (thread.IsSignalled()) return WAIT_OBJECT_0;
    if (!timer_fired) return WAIT_OBJECT_0 + 1;
    // Only the time-out timer woke us: at the deadline the next pass says so, else sleep on.
  }
}

}  // namespace

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                                DWORD milliseconds, DWORD wake_mask) {
  if (count != 1 || handles == nullptr || handles[0] == nullptr) return WAIT_FAILED;
  ThreadObject& thread = *ThreadFromHandle(handles[0]);
  QAbstractEventDispatcher* dispatcher =
      wake_mask != 0 ? QAbstractEventDispatcher::instance() : nullptr;
  if (dispatcher == nullptr) return WaitForEnd(thread, milliseconds);
  return WaitForEndOrEvent(thread, dispatcher, milliseconds);
}

}  // namespace win32
