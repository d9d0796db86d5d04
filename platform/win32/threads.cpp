// Threads on std::thread, each behind a reference-counted object that its handle points to.
//
// Why TerminateThread kills nothing: a thread stopped from outside can hold the allocator's
// lock, a libcurl handle or a memory-file hold, and stopping it would hang or corrupt the
// process. TerminateThread therefore only signals the handle as if the thread had ended
// (waits on it return WAIT_OBJECT_0) and leaves the thread to run to its own end, where it
// releases what it holds. Its result is TRUE for a thread still running.
#include "platform/win32/threads.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "platform/win32/thread_object.h"

namespace win32 {

namespace {

std::atomic<DWORD> next_thread_id{1};

void Release(ThreadObject* thread) {
  if (thread->references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete thread;
}

}  // namespace

bool ThreadObject::Signal() {
  std::lock_guard lock(mutex);
  if (signalled) return false;
  signalled = true;
  // wakeUp() is thread-safe; the dispatchers stay alive while they are registered here.
  for (QAbstractEventDispatcher* dispatcher : waiting_dispatchers) dispatcher->wakeUp();
  ended_condition.notify_all();
  return true;
}

bool ThreadObject::IsSignalled() {
  std::lock_guard lock(mutex);
  return signalled;
}

ThreadObject* ThreadFromHandle(HANDLE handle) { return static_cast<ThreadObject*>(handle); }

HANDLE CreateThread(void* security, size_t stack_size, ThreadStartRoutine start, void* parameter,
                    DWORD creation_flags, DWORD* thread_id) {
  if (start == nullptr || creation_flags != 0) return nullptr;
  auto* thread = new ThreadObject;
  // One reference for the handle, one for the running thread.
  thread->references.store(2, std::memory_order_relaxed);
  const DWORD id = next_thread_id.fetch_add(1, std::memory_order_relaxed);
  try {
    std::thread([thread, start, parameter] {
      start(parameter);
      thread->Signal();
      Release(thread);
    }).detach();
  } catch (const std::system_error&) {
    delete thread;
    return nullptr;
  }
  if (thread_id != nullptr) *thread_id = id;
  return thread;
}

BOOL CloseHandle(HANDLE handle) {
  if (handle == nullptr) return FALSE;
  Release(ThreadFromHandle(handle));
  return TRUE;
}

BOOL TerminateThread(HANDLE thread, DWORD exit_code) {
  if (thread == nullptr) return FALSE;
  return ThreadFromHandle(thread)->Signal() ? TRUE : FALSE;
}

}  // namespace win32
