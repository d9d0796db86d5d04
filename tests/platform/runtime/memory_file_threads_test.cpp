#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/memory_file.h"

namespace runtime {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 300;

// Each thread opens, writes, reads back and closes files of its own while the others do the
// same, as request workers do; no number may be handed to two open files at once.
TEST(MemoryFileThreads, ManyThreadsOpenUseAndCloseTheirOwnFiles) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < kRounds; ++round) {
        const ByteSetArray written = {ByteSet(std::to_string(t)), ByteSet(std::to_string(round)),
                                      ByteSet()};
        const FileNumber file = OpenMemoryFile();
        ByteSetArray read;
        const bool ok = file != kNoFile && WriteTypedData(file, written) && RewindFile(file) &&
                        ReadTypedData(file, read) && read == written && CloseFile(file);
        if (!ok) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
}

// The request pipeline's hand-over: the opener shares the file with a worker thread and either
// side may close last.
TEST(MemoryFileThreads, SharedFileReleasedByWhicheverSideClosesLast) {
  for (int round = 0; round < 200; ++round) {
    const FileNumber file = OpenMemoryFile();
    ASSERT_TRUE(WriteTypedData(file, {ByteSet(std::string_view("request"))}));
    ASSERT_TRUE(ShareMemoryFile(file));
    std::thread worker([file] {
      ByteSetArray block;
      if (RewindFile(file) && ReadTypedData(file, block)) {
        block.front() = ByteSet(std::string_view("reply"));
        RewindFile(file);
        WriteTypedData(file, block);
      }
      CloseFile(file);
    });
    EXPECT_TRUE(CloseFile(file));  // the opener gives up without waiting
    worker.join();
    EXPECT_FALSE(RewindFile(file));
  }
}

TEST(MemoryFileThreads, OpenNumbersAreDistinctAcrossThreads) {
  std::vector<std::vector<FileNumber>> opened(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&opened, t] {
      for (int i = 0; i < kRounds; ++i) opened[t].push_back(OpenMemoryFile());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<FileNumber> distinct;
  for (const auto& numbers : opened) {
    for (const FileNumber file : numbers) {
      EXPECT_NE(file, kNoFile);
      EXPECT_TRUE(distinct.insert(file).second) << file;
      CloseFile(file);
    }
  }
}

// The driver raises the file's mark from its thread; the worker that watches it sees it, also
// after the driver has let go of the file, and no other thread does.
TEST(MemoryFileThreads, CancelMarkIsSeenByTheThreadWatchingItAlone) {
  const FileNumber file = OpenMemoryFile();
  ASSERT_TRUE(ShareMemoryFile(file));
  std::atomic<bool> watching{false};
  std::atomic<bool> raised{false};
  std::atomic<bool> seen_before{true};
  std::atomic<bool> seen_after{false};
  std::atomic<bool> seen_without_mark{false};
  std::atomic<bool> seen_in_inner_scope{true};
  std::thread worker([&] {
    const ThreadCancelScope watch(MemoryFileCancelMark(file));
    seen_before = ThreadCancelled();
    watching = true;
    while (!raised) std::this_thread::yield();
    seen_after = ThreadCancelled();
    {
      const ThreadCancelScope inner(nullptr);
      seen_in_inner_scope = ThreadCancelled();
    }
    seen_after = seen_after && ThreadCancelled();
    CloseFile(file);
  });
  while (!watching) std::this_thread::yield();
  EXPECT_TRUE(CancelMemoryFile(file));
  EXPECT_TRUE(CloseFile(file));  // the driver walks away before the worker looks
  raised = true;
  std::thread([&] { seen_without_mark = ThreadCancelled(); }).join();
  worker.join();
  EXPECT_FALSE(seen_before);
  EXPECT_TRUE(seen_after);
  EXPECT_FALSE(seen_in_inner_scope);
  EXPECT_FALSE(seen_without_mark);
  EXPECT_FALSE(ThreadCancelled());
  EXPECT_FALSE(CancelMemoryFile(file));
  EXPECT_EQ(MemoryFileCancelMark(file), nullptr);
}

}  // namespace
}  // namespace runtime
