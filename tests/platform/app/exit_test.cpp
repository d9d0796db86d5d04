// The end of the program: end-of-program routines, exit code, a worker still running.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/app/program.h"

namespace app {
namespace {

void First() { std::fputs("first;", stderr); }
void Second() { std::fputs("second;", stderr); }
void EndsAgain() {
  std::fputs("ends-again;", stderr);
  RuntimeExit(9);
}
int32_t EntryReturningSeven() { return 7; }

TEST(RuntimeExitDeathTest, RunsEachRoutineOnceInOrderAddedThenExitsWithTheCode) {
  EXPECT_EXIT(
      {
        RuntimeAddCallback(First);
        RuntimeAddCallback(Second);
        RuntimeAddCallback(First);
        RuntimeExit(3);
      },
      ::testing::ExitedWithCode(3), "^first;second;$");
}

TEST(RuntimeExitDeathTest, ARoutineThatEndsTheProgramAgainDoesNotRerunTheOthers) {
  EXPECT_EXIT(
      {
        RuntimeAddCallback(First);
        RuntimeAddCallback(EndsAgain);
        RuntimeAddCallback(Second);
        RuntimeExit(3);
      },
      ::testing::ExitedWithCode(9), "^first;ends-again;$");
}

TEST(RuntimeExitDeathTest, EndsWhileAWorkerThreadStillRuns) {
  // A still-joinable thread object of static duration: exit() would run its destructor and
  // terminate the process; the program must end with its code all the same.
  EXPECT_EXIT(
      {
        static std::thread worker([] {
          for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        RuntimeExit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RuntimeExitDeathTest, RunProgramExitsWithTheEntrysResult) {
  EXPECT_EXIT(
      {
        RuntimeAddCallback(First);
        RuntimeRunProgram(EntryReturningSeven);
      },
      ::testing::ExitedWithCode(7), "^first;$");
}

}  // namespace
}  // namespace app
