#include "platform/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using platform::AllocateRecord;
using platform::FreeRecord;
using platform::kMaxRecordBytes;
using platform::kRecordAlignment;

// Every size from 1 to the largest gets aligned blocks that do not overlap, whatever was
// written into the others, and keeps what was written into it.
TEST(Records, BlocksOfEverySizeAreAlignedApartAndKeepTheirBytes) {
  struct Taken {
    unsigned char* data;
    std::size_t bytes;
  };
  std::vector<Taken> taken;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t bytes = 1; bytes <= kMaxRecordBytes; bytes += round + 1) {
      auto* p = static_cast<unsigned char*>(AllocateRecord(bytes));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % kRecordAlignment, 0u) << bytes;
      std::memset(p, static_cast<int>(taken.size() & 0xff), bytes);
      taken.push_back({p, bytes});
    }
  }
  std::vector<Taken> sorted = taken;
  std::sort(sorted.begin(), sorted.end(),
            [](const Taken& a, const Taken& b) { return a.data < b.data; });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    EXPECT_LE(sorted[i - 1].data + sorted[i - 1].bytes, sorted[i].data);
  }
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const auto fill = static_cast<unsigned char>(i & 0xff);
    EXPECT_TRUE(std::all_of(taken[i].data, taken[i].data + taken[i].bytes,
                            [&](unsigned char c) { return c == fill; }))
        << "block " << i << " of " << taken[i].bytes << " bytes was overwritten";
  }
  for (const Taken& t : taken) {
    FreeRecord(t.data, t.bytes);
  }
}

// Blocks of one size made one after the other lie side by side, which is what a walk over a
// document's records gains from them; blocks given back in turn come back in turn, the other way
// round. Blocks that earlier tests gave back one by one come first, so only the second half counts.
TEST(Records, OneSizeMadeInTurnLiesSideBySide) {
  if (!platform::kRecordsPooled) {
    GTEST_SKIP() << "records live on the general heap in this build";
  }
  constexpr std::size_t kBytes = 208;
  constexpr int kCount = 4096;
  std::vector<char*> blocks;
  for (int i = 0; i < kCount; ++i) {
    blocks.push_back(static_cast<char*>(AllocateRecord(kBytes)));
  }
  int adjacent = 0;
  for (int i = kCount / 2 + 1; i < kCount; ++i) {
    adjacent += blocks[i] == blocks[i - 1] + kBytes || blocks[i] + kBytes == blocks[i - 1];
  }
  // A run of memory ends now and then; within one, every next block follows its predecessor.
  EXPECT_GE(adjacent, kCount / 2 - 16);
  for (char* b : blocks) {
    FreeRecord(b, kBytes);
  }
}

struct Counted : std::enable_shared_from_this<Counted> {
  explicit Counted(int v) : value(v) { ++alive; }
  ~Counted() { --alive; }
  int value;
  char payload[100] = {};
  static inline std::atomic<int> alive = 0;
};

struct Large {
  char bytes[4 * platform::kMaxRecordBytes] = {};
};

// A record made here behaves as one from std::make_shared: shared_from_this, weak references that
// outlive it, and types too large for a record block, which come from the general heap.
TEST(Records, MakeRecordHoldsLikeMakeShared) {
  std::weak_ptr<Counted> watch;
  {
    std::shared_ptr<Counted> a = platform::MakeRecord<Counted>(7);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(a->shared_from_this(), a);
    EXPECT_EQ(a->value, 7);
    watch = a;
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_EQ(Counted::alive, 0);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(watch.lock(), nullptr);
  watch.reset();

  // Requests no block size serves go to the general heap and come back from it.
  for (std::size_t bytes : {std::size_t{0}, kMaxRecordBytes + 1, 3 * kMaxRecordBytes}) {
    auto* p = static_cast<unsigned char*>(AllocateRecord(bytes));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xab, bytes);
    FreeRecord(p, bytes);
  }

  auto big = platform::MakeRecord<Large>();
  big->bytes[sizeof big->bytes - 1] = 1;
  EXPECT_EQ(big->bytes[sizeof big->bytes - 1], 1);
}

// Threads make and give back records at once, each also giving back records another made; no
// block is handed out twice while it is in use.
TEST(Records, ThreadsShareThePoolSafely) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 20000;
  std::vector<std::vector<std::shared_ptr<Counted>>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      std::vector<std::shared_ptr<Counted>>& mine = made[t];
      for (int i = 0; i < kPerThread; ++i) {
        mine.push_back(platform::MakeRecord<Counted>(t * kPerThread + i));
        if (i % 3 == 0) {
          mine[mine.size() / 2].reset();
        }
      }
    });
  }
  for (auto& t : threads) {
    t.join();
  }
  threads.clear();
  // Each thread now lets go of the records of the next one.
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] { made[(t + 1) % kThreads].clear(); });
  }
  std::set<const void*> seen;
  for (auto& t : threads) {
    t.join();
  }
  EXPECT_TRUE(std::all_of(made.begin(), made.end(), [](const auto& m) { return m.empty(); }));
  // What was given back is handed out again, each block once.
  std::vector<std::shared_ptr<Counted>> again;
  for (int i = 0; i < kThreads * kPerThread; ++i) {
    again.push_back(platform::MakeRecord<Counted>(i));
    EXPECT_TRUE(seen.insert(again.back().get()).second);
    EXPECT_EQ(again.back()->value, i);
  }
}

} // namespace
