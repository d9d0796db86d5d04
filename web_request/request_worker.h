// The HTTP exchange of one request, and the worker thread it runs on.
#pragma once

#include <cstdint>

#include "platform/runtime/memory_file.h"
#include "platform/win32/threads.h"

namespace web_request {

// Reads the request block from the start of the file, performs the exchange through the
// WinINet operations and writes the block back there once, with the reply body, the cookies
// set and the raw reply headers (all three empty when the connection could not be opened).
// Writes nothing when no block can be read. Runs on the request's worker thread.
void WebRequestWorker(runtime::FileNumber file_number);

// Start routine of a request's worker thread: the parameter is the request's file number.
// Runs the worker, then drops the worker's hold on that file (taken for it by WebRequest).
win32::DWORD WebRequestThreadProc(void* parameter);

// Starts start(parameter) on a new thread at once; its handle, nullptr when none was made.
[[nodiscard]] win32::HANDLE LaunchThread(win32::ThreadStartRoutine start,
                                         void* parameter = nullptr);

// Releases whoever waits on the thread as if it had ended, with exit code 0; the thread
// itself runs to its end (see win32::TerminateThread). True when the thread was running.
bool KillThread(win32::HANDLE thread);

}  // namespace web_request
