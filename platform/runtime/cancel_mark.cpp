#include "platform/runtime/cancel_mark.h"

#include <utility>

namespace runtime {
namespace {

// The mark of the innermost scope on this thread; its scope keeps it alive.
thread_local const CancelMark* current_mark = nullptr;

}  // namespace

ThreadCancelScope::ThreadCancelScope(std::shared_ptr<const CancelMark> mark)
    : mark_(std::move(mark)), outer_(current_mark) {
  current_mark = mark_.get();
}

ThreadCancelScope::~ThreadCancelScope() { current_mark = outer_; }

bool ThreadCancelled() { return current_mark != nullptr && current_mark->Raised(); }

}  // namespace runtime
