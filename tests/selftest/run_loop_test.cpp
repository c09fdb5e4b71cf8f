// The run loop of the modes that run without the toolkit: the main queue,
// timers and quitting.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "selftest/run_loop.h"

namespace kv {
namespace {

// Four threads post 200 blocks each, and the block that brings the total to 800 quits with 7. The
// `seen` vectors are touched only by blocks, all on the main thread, so they need no lock.
TEST(MainRunLoop, BlocksFromManyThreadsRunOnTheMainThreadInEachThreadsOrder) {
  MainRunLoop loop;
  std::vector<std::vector<int>> seen(4);
  std::atomic<int> off_main{0};
  std::vector<std::thread> threads;
  constexpr int kEach = 200;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        loop.post_main([&, t, i] {
          if (!loop.is_main_thread()) ++off_main;
          seen[t].push_back(i);
          size_t total = 0;
          for (auto& s : seen) total += s.size();
          // Blocks run one at a time, so only the last one sees a total of 800.
          if (total == 4 * kEach) loop.quit(7);
        });
    });
  EXPECT_EQ(loop.run(), 7);
  // Joined only after `run` returns, since all 800 posts must have been made for the quit to
  // happen.
  for (auto& t : threads) t.join();
  EXPECT_EQ(off_main, 0);
  for (int t = 0; t < 4; ++t) {
    ASSERT_EQ(seen[t].size(), size_t{kEach}) << t;
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[t][i], i);
  }
}

TEST(MainRunLoop, BlocksPostedBeforeItRunsAreKeptAndTheQuittingBlockFinishes) {
  MainRunLoop loop;
  std::vector<int> order;
  loop.post_main([&] { order.push_back(1); });
  loop.post_main([&] {
    loop.quit(3);
    order.push_back(2);
  });
  // A quit lets the current block finish but leaves later blocks queued for the next `run()`.
  loop.post_main([&] { order.push_back(99); });  // after the quit: not run by this run()
  EXPECT_EQ(loop.run(), 3);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  // Running again goes on with what is left.
  loop.post_main([&] { loop.quit(0); });
  EXPECT_EQ(loop.run(), 0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 99}));
}

TEST(MainRunLoop, TimersFireInDueOrderUntilInvalidated) {
  MainRunLoop loop;
  std::vector<std::string> fired;
  // Timers are scheduled out of due order. The 20 ms one is invalidated before `run()`, so `fired`
  // must hold only the other two, in due order.
  loop.schedule_once(0.03, [&] { fired.push_back("30 ms"); });
  auto cancelled = loop.schedule_once(0.02, [&] { fired.push_back("cancelled"); });
  loop.schedule_once(0.01, [&] { fired.push_back("10 ms"); });
  std::shared_ptr<Timer> repeating;
  int ticks = 0;
  repeating = loop.schedule_repeating(0.004, [&] {
    // The repeating timer invalidates itself on its third tick, about 12 ms in, well before the
    // quit at 50 ms.
    if (++ticks == 3) repeating->invalidate();
  });
  loop.schedule_once(0.05, [&] { loop.quit(0); });
  cancelled->invalidate();
  EXPECT_FALSE(cancelled->is_valid());
  EXPECT_TRUE(repeating->is_valid());
  EXPECT_EQ(loop.run(), 0);
  EXPECT_EQ(fired, (std::vector<std::string>{"10 ms", "30 ms"}));
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(repeating->is_valid());
}

TEST(MainRunLoop, QuitFromAnotherThreadWakesAWaitingLoop) {
  MainRunLoop loop;
  // The quit may come before `run()` starts or while it waits; either way `run()` must return 5.
  std::thread other([&] { loop.quit(5); });
  EXPECT_EQ(loop.run(), 5);
  other.join();
}

TEST(MainRunLoop, BackgroundWorkRunsOffTheMainThreadAndIsJoined) {
  std::atomic<bool> ran_off_main{false};
  {
    MainRunLoop loop;
    loop.post_background([&] {
      ran_off_main = !loop.is_main_thread();
      loop.post_main([&] { loop.quit(0); });
    });
    EXPECT_EQ(loop.run(), 0);
  }
  EXPECT_TRUE(ran_off_main);
}

}  // namespace
}  // namespace kv
