// Threads and the message wait, built three times: without an application object, under
// QCoreApplication and under QApplication (offscreen). SPEEDUP_APP_KIND is 0, 1 or 2.
#include "platform/win32/threads.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <thread>

#if SPEEDUP_APP_KIND == 2
#include <QApplication>
#endif

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using win32::DWORD;
using win32::HANDLE;

// False only in the build with no application object; tests that need an event loop skip
// themselves then.
constexpr bool kHasApplication = SPEEDUP_APP_KIND != 0;

// A thread routine that runs until its gate opens, then counts itself finished.
struct Gate {
  // With a count of 1, a single count_down lets the routine past its wait.
  std::latch open{1};
  // Set just before the routine returns, so reading true proves the routine has run to its end.
  std::atomic<bool> finished{false};
};

// Routine for a thread that must still be running when the test acts on it; the test keeps the
// Gate alive until finished is true.
DWORD WaitAtGate(void* parameter) {
  auto* gate = static_cast<Gate*>(parameter);
  gate->open.wait();
  gate->finished = true;
  return 0;
}

// Adds one to the counter its parameter points to, so the count shows how many times it ran.
DWORD ReturnAtOnce(void* parameter) {
  static_cast<std::atomic<int>*>(parameter)->fetch_add(1);
  return 0;
}

// A single wait on one thread handle. With one handle, WAIT_OBJECT_0 means the thread ended and 1
// means an event for the calling thread woke the wait.
DWORD WaitOnce(HANDLE thread, DWORD milliseconds, DWORD mask = win32::QS_ALLEVENTS) {
  return win32::MsgWaitForMultipleObjects(1, &thread, win32::FALSE, milliseconds, mask);
}

// Waits again after every wake-up by an event (the application's own start-up events
// included), as the request driver does.
DWORD Wait(HANDLE thread, DWORD milliseconds, DWORD mask = win32::QS_ALLEVENTS) {
  // Each retry starts the full limit again, so a 60 ms wait woken twice by events can last well
  // over 60 ms in all.
  DWORD result = WaitOnce(thread, milliseconds, mask);
  while (result == 1) result = WaitOnce(thread, milliseconds, mask);
  return result;
}

HANDLE StartEnded(std::atomic<int>& runs) {
  HANDLE thread = win32::CreateThread(nullptr, 0, ReturnAtOnce, &runs, 0, nullptr);
  // Wake mask 0 and no limit: the returned thread has already ended, and its routine has run once.
  EXPECT_EQ(Wait(thread, win32::INFINITE, 0), win32::WAIT_OBJECT_0);
  return thread;
}

// Creates the application kind the build asks for before the first test and destroys it after the
// last; with kind 0 both steps do nothing.
class ApplicationEnvironment : public testing::Environment {
 public:
  void SetUp() override {
#if SPEEDUP_APP_KIND == 1
    application_ = std::make_unique<QCoreApplication>(argc_, argv_);
#elif SPEEDUP_APP_KIND == 2
    application_ = std::make_unique<QApplication>(argc_, argv_);
#endif
  }
  void TearDown() override { application_.reset(); }

 private:
  // argc and argv are members so they live as long as the application object, which keeps
  // referring to them.
  int argc_ = 1;
  char name_[16] = "threads_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> application_;
};

// Registered during static initialization; Google Test takes ownership and calls SetUp before the
// first test.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

TEST(CreateThread, RunsTheRoutineWithItsParameterAndGivesAnId) {
  std::atomic<int> runs{0};
  DWORD first_id = 0;
  DWORD second_id = 0;
  HANDLE first = win32::CreateThread(nullptr, 0, ReturnAtOnce, &runs, 0, &first_id);
  // A stack size of 4096 is accepted just like 0.
  HANDLE second = win32::CreateThread(nullptr, 4096, ReturnAtOnce, &runs, 0, &second_id);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Wait(first, win32::INFINITE), win32::WAIT_OBJECT_0);
  EXPECT_EQ(Wait(second, win32::INFINITE), win32::WAIT_OBJECT_0);
  EXPECT_EQ(runs.load(), 2);
  EXPECT_NE(first_id, second_id);
  EXPECT_EQ(win32::CloseHandle(first), win32::TRUE);
  EXPECT_EQ(win32::CloseHandle(second), win32::TRUE);
}

TEST(CreateThread, RefusesSuspendedStartAndNoRoutine) {
  std::atomic<int> runs{0};
  // A creation flag of 4 (the suspended start in the test name) and a null routine each get a null
  // handle, and neither runs anything.
  EXPECT_EQ(win32::CreateThread(nullptr, 0, ReturnAtOnce, &runs, 4, nullptr), nullptr);
  EXPECT_EQ(win32::CreateThread(nullptr, 0, nullptr, &runs, 0, nullptr), nullptr);
  EXPECT_EQ(runs.load(), 0);
}

TEST(CloseHandle, ReleasesARunningThreadWhichRunsOn) {
  auto gate = std::make_shared<Gate>();
  HANDLE thread = win32::CreateThread(nullptr, 0, WaitAtGate, gate.get(), 0, nullptr);
  // The gate is still shut, so this closes the handle of a thread that is surely still running.
  EXPECT_EQ(win32::CloseHandle(thread), win32::TRUE);
  gate->open.count_down();
  while (!gate->finished) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(win32::CloseHandle(nullptr), win32::FALSE);
}

// Each call is refused: a null handle, a null array, a count of two even though both entries are
// valid, and a count of zero.
TEST(MsgWaitForMultipleObjects, FailsWithoutOneValidHandle) {
  std::atomic<int> runs{0};
  HANDLE thread = StartEnded(runs);
  HANDLE two[2] = {thread, thread};
  HANDLE null_handle = nullptr;
  EXPECT_EQ(win32::MsgWaitForMultipleObjects(1, &null_handle, 0, 10, win32::QS_ALLEVENTS),
            win32::WAIT_FAILED);
  EXPECT_EQ(win32::MsgWaitForMultipleObjects(1, nullptr, 0, 10, win32::QS_ALLEVENTS),
            win32::WAIT_FAILED);
  EXPECT_EQ(win32::MsgWaitForMultipleObjects(2, two, 0, 10, win32::QS_ALLEVENTS),
            win32::WAIT_FAILED);
  EXPECT_EQ(win32::MsgWaitForMultipleObjects(0, two, 0, 10, win32::QS_ALLEVENTS),
            win32::WAIT_FAILED);
  win32::CloseHandle(thread);
}

TEST(MsgWaitForMultipleObjects, ThreadEndedBeforeTheCallGivesObjectAtOnce) {
  std::atomic<int> runs{0};
  HANDLE thread = StartEnded(runs);
  // 0xFFFFFFFE is one below INFINITE. Every limit, including those, must return at once for a
  // thread that has already ended.
  for (DWORD milliseconds : {DWORD{0}, DWORD{5000}, win32::INFINITE, DWORD{0xFFFFFFFE}}) {
    const auto start = Clock::now();
    EXPECT_EQ(Wait(thread, milliseconds), win32::WAIT_OBJECT_0) << milliseconds;
    // Finishing under a second shows the result came from the ended thread, not from a limit
    // running out.
    EXPECT_LT(Clock::now() - start, 1s);
  }
  win32::CloseHandle(thread);
}

TEST(MsgWaitForMultipleObjects, ThreadEndingDuringTheWaitWakesIt) {
  // Every limit is far longer than the 30 ms the opener waits, so only the thread's end can finish
  // the wait.
  for (DWORD milliseconds : {DWORD{60000}, win32::INFINITE, DWORD{0xFFFFFFFE}}) {
    auto gate = std::make_shared<Gate>();
    HANDLE thread = win32::CreateThread(nullptr, 0, WaitAtGate, gate.get(), 0, nullptr);
    // The lambda holds its own copy of the shared_ptr, so the Gate outlives both the opener and
    // the routine.
    std::thread opener([gate] {
      std::this_thread::sleep_for(30ms);
      gate->open.count_down();
    });
    EXPECT_EQ(Wait(thread, milliseconds), win32::WAIT_OBJECT_0) << milliseconds;
    // Only true if the wait ended after the routine did.
    EXPECT_TRUE(gate->finished);
    opener.join();
    win32::CloseHandle(thread);
  }
}

TEST(MsgWaitForMultipleObjects, TimesOutWhileTheThreadRuns) {
  auto gate = std::make_shared<Gate>();
  HANDLE thread = win32::CreateThread(nullptr, 0, WaitAtGate, gate.get(), 0, nullptr);
  // A limit of 0 just polls: the routine is held at its gate, so the timeout comes at once.
  EXPECT_EQ(Wait(thread, 0), win32::WAIT_TIMEOUT);
  const auto start = Clock::now();
  EXPECT_EQ(Wait(thread, 60), win32::WAIT_TIMEOUT);
  // The 60 ms limit is waited out in full before WAIT_TIMEOUT.
  EXPECT_GE(Clock::now() - start, 60ms);
  EXPECT_EQ(Wait(thread, 60, 0), win32::WAIT_TIMEOUT);
  gate->open.count_down();
  EXPECT_EQ(Wait(thread, win32::INFINITE), win32::WAIT_OBJECT_0);
  win32::CloseHandle(thread);
}

// The waiter is a plain std::thread with no event loop; both results are read only after join.
TEST(MsgWaitForMultipleObjects, WaitsOnAThreadWithoutEventLoop) {
  auto gate = std::make_shared<Gate>();
  HANDLE thread = win32::CreateThread(nullptr, 0, WaitAtGate, gate.get(), 0, nullptr);
  DWORD timed_out = 0;
  DWORD ended = 0;
  std::thread waiter([&] {
    timed_out = Wait(thread, 20);
    gate->open.count_down();
    ended = Wait(thread, win32::INFINITE);
  });
  waiter.join();
  EXPECT_EQ(timed_out, win32::WAIT_TIMEOUT);
  EXPECT_EQ(ended, win32::WAIT_OBJECT_0);
  win32::CloseHandle(thread);
}

TEST(MsgWaitForMultipleObjects, EventsForTheCallingThreadWakeIt) {
  if (!kHasApplication) GTEST_SKIP() << "no event loop without an application object";
  auto gate = std::make_shared<Gate>();
  HANDLE thread = win32::CreateThread(nullptr, 0, WaitAtGate, gate.get(), 0, nullptr);

  // A timer of this thread, once the start-up events are out of the way.
  QCoreApplication::processEvents();
  bool ticked = false;
  // A 20 ms single-shot timer on this thread; the wait itself has to run it.
  QTimer::singleShot(20, [&ticked] { ticked = true; });
  // WaitOnce rather than Wait, so the wake-up is returned as 1 instead of waited past.
  EXPECT_EQ(WaitOnce(thread, 10000), 1u);
  // The handler has run by the time the wait returns, so the wait dispatches the events that wake
  // it.
  EXPECT_TRUE(ticked);

  // An event posted from another thread.
  QObject receiver;
  // The receiver belongs to this thread, so the event posted 20 ms later from another thread is
  // one for the waiting thread.
  std::thread poster([&receiver] {
    std::this_thread::sleep_for(20ms);
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  });
  EXPECT_EQ(WaitOnce(thread, 10000), 1u);
  poster.join();

  // A wake mask of 0 lets the timer wait for the next event loop pass.
  bool late_tick = false;
  QTimer::singleShot(10, [&late_tick] { late_tick = true; });
  // The 10 ms timer falls due well inside the 50 ms limit, yet with mask 0 the wait times out and
  // the handler stays unrun.
  EXPECT_EQ(Wait(thread, 50, 0), win32::WAIT_TIMEOUT);
  EXPECT_FALSE(late_tick);
  QCoreApplication::processEvents();
  EXPECT_TRUE(late_tick);

  gate->open.count_down();
  EXPECT_EQ(Wait(thread, win32::INFINITE), win32::WAIT_OBJECT_0);
  win32::CloseHandle(thread);
}

TEST(MsgWaitForMultipleObjects, NestedWaitsEachSeeTheirOwnThread) {
  if (!kHasApplication) GTEST_SKIP() << "nesting comes from event handlers";
  auto outer_gate = std::make_shared<Gate>();
  auto inner_gate = std::make_shared<Gate>();
  HANDLE outer = win32::CreateThread(nullptr, 0, WaitAtGate, outer_gate.get(), 0, nullptr);
  HANDLE inner = win32::CreateThread(nullptr, 0, WaitAtGate, inner_gate.get(), 0, nullptr);
  DWORD inner_result = 0;
  // During the outer wait, this handler opens the outer gate and sleeps 20 ms so the outer thread
  // ends. It then waits on the inner thread, which a detached thread releases 30 ms later. Each
  // wait must report its own thread.
  QTimer::singleShot(10, [&] {
    outer_gate->open.count_down();
    std::this_thread::sleep_for(20ms);
    std::thread([inner_gate] {
      std::this_thread::sleep_for(30ms);
      inner_gate->open.count_down();
    }).detach();
    inner_result = Wait(inner, 10000);
  });
  // Returns only after the timer handler and its inner wait have returned, so inner_result is set
  // when checked.
  const DWORD outer_result = Wait(outer, 10000);
  EXPECT_EQ(inner_result, win32::WAIT_OBJECT_0);
  EXPECT_EQ(outer_result, win32::WAIT_OBJECT_0);
  EXPECT_TRUE(inner_gate->finished);
  win32::CloseHandle(outer);
  win32::CloseHandle(inner);
}

TEST(TerminateThread, ReleasesTheWaitersAndLetsTheThreadRunToItsEnd) {
  auto gate = std::make_shared<Gate>();
  HANDLE thread = win32::CreateThread(nullptr, 0, WaitAtGate, gate.get(), 0, nullptr);
  EXPECT_EQ(win32::TerminateThread(thread, 0), win32::TRUE);
  // Waiters are released with the object result even though the routine is still blocked at its
  // gate.
  EXPECT_EQ(Wait(thread, 10000), win32::WAIT_OBJECT_0);
  // A second TerminateThread on that thread reports FALSE.
  EXPECT_EQ(win32::TerminateThread(thread, 0), win32::FALSE);
  EXPECT_FALSE(gate->finished);
  win32::CloseHandle(thread);
  // Opening the gate lets the routine run on; the loop keeps the Gate alive until it finishes.
  gate->open.count_down();
  while (!gate->finished) std::this_thread::sleep_for(1ms);

  std::atomic<int> runs{0};
  HANDLE ended = StartEnded(runs);
  // A thread that ended by returning, and a null handle, both give FALSE.
  EXPECT_EQ(win32::TerminateThread(ended, 0), win32::FALSE);
  EXPECT_EQ(win32::TerminateThread(nullptr, 0), win32::FALSE);
  win32::CloseHandle(ended);
}

}  // namespace
