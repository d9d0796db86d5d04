// Threads and the wait that keeps a window alive, with the Windows contracts the system
// relies on.
#pragma once

#include <cstddef>

#include "platform/win32/types.h"

namespace win32 {

using ThreadStartRoutine = DWORD (*)(void* parameter);

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD QS_ALLEVENTS = 0x4BF;

// Starts start(parameter) on a new thread at once. Security and stack size are accepted
// and ignored; creation_flags must be 0. Returns the thread's handle, nullptr when no
// thread could be made. thread_id, when given, receives a process-unique id.
HANDLE CreateThread(void* security, size_t stack_size, ThreadStartRoutine start,
                    void* parameter, DWORD creation_flags, DWORD* thread_id);

// Releases the handle; the thread runs on. FALSE for nullptr.
BOOL CloseHandle(HANDLE handle);

// Ends the thread's hold on the caller: see the implementation note on why no thread is
// killed outright. FALSE for nullptr or a thread that has already ended.
BOOL TerminateThread(HANDLE thread, DWORD exit_code);

// Waits, without polling, until the thread of handles[0] has ended (WAIT_OBJECT_0), new
// input or a posted, timer or paint event for the calling thread has arrived (1, which is
// WAIT_OBJECT_0 + count), or milliseconds have passed (WAIT_TIMEOUT). WAIT_FAILED for a
// count other than 1 or a null handle. Call on a thread with an event loop (the UI thread);
// the caller handles what woke it with ProcessEvents.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                                DWORD milliseconds, DWORD wake_mask);

}  // namespace win32
