// Cancel marks: a request to stop that one thread raises and the blocking work of another
// thread sees.
//
// A thread takes a mark as its own for a scope; work that may block for long (network
// transfers) asks ThreadCancelled() as it goes and ends early once the mark is raised.
#pragma once

#include <atomic>
#include <memory>

namespace runtime {

// Raised once, never lowered. Any thread.
class CancelMark {
 public:
  // Asks the work watching this mark to stop.
  void Raise() { raised_.store(true, std::memory_order_release); }
  // True once Raise has been called.
  [[nodiscard]] bool Raised() const { return raised_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> raised_{false};
};

// Makes mark the calling thread's own until the scope ends (the previous one then returns).
// A null mark is never raised.
class ThreadCancelScope {
 public:
  explicit ThreadCancelScope(std::shared_ptr<const CancelMark> mark);
  ~ThreadCancelScope();
  ThreadCancelScope(const ThreadCancelScope&) = delete;
  ThreadCancelScope& operator=(const ThreadCancelScope&) = delete;

 private:
  std::shared_ptr<const CancelMark> mark_;
  const CancelMark* outer_;
};

// True when the calling thread's mark has been raised; false without a mark.
[[nodiscard]] bool ThreadCancelled();

}  // namespace runtime
