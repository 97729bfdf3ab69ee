#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/runtime_context.hpp"
#include "core/thread_pool.hpp"
#include "eventually.hpp"
#include "log_capture.hpp"
#include "test_nodes.hpp"

namespace aerovant {
namespace {

using concurrency::ThreadPool;
using namespace std::chrono_literals;

using testing::eventually;

// Holds a worker inside a task until opened.
struct Gate {
  std::promise<void> open;
  std::shared_future<void> opened{open.get_future().share()};
  std::atomic<bool> entered{false};
  ThreadPool::Task blocker() {
    return [this] {
      entered = true;
      opened.wait();
    };
  }
};

TEST(ThreadPoolCapacity, RoundsUpToAPowerOfTwo) {
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8192, 8192}, {8193, 16384}};
  RuntimeContext context(testing::unusedRoot());
  for (const auto& [requested, expected] : cases) {
    EXPECT_EQ(ThreadPool::roundCapacity(requested), expected) << requested;
  }
  ThreadPool pool(context, 1, 3, "p");
  EXPECT_EQ(pool.capacity(), 4u);
}

TEST(ThreadPoolThreads, ZeroMeansHardwareConcurrency) {
  RuntimeContext context(testing::unusedRoot());
  ThreadPool pool(context, 0, 4, "p");
  EXPECT_EQ(pool.threadCount(), std::max(1u, std::thread::hardware_concurrency()));
}

TEST(ConcurrencyThreadPool, RunsEveryTaskFromManyProducers) {
  RuntimeContext context(testing::unusedRoot());
  std::atomic<int> done{0};
  {
    ThreadPool pool(context, 4, 64, "p");
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
      producers.emplace_back([&] {
        for (int i = 0; i < 2000; ++i) pool.push([&] { done.fetch_add(1); });
      });
    }
    for (auto& t : producers) t.join();
    EXPECT_TRUE(eventually([&] { return done.load() == 8000; }));
  }
  EXPECT_EQ(done.load(), 8000);
  EXPECT_FALSE(context.shutdownRequested.load());
}

// A node publishes from inside its locked step and its pooled callbacks take the same
// lock. Pushing into a full ring while a worker waits for that lock must come back, from
// a worker at once, from the test thread once the workers have stalled; a push that
// waited for room would hold the lock for ever (the callback gives up after a long
// bound, so a faulty pool fails here instead of hanging).
TEST(ConcurrencyThreadPool, PushIntoAFullRingWhileHoldingTheLockItsTasksNeedComesBack) {
  for (const bool fromWorker : {false, true}) {
    SCOPED_TRACE(fromWorker ? "pushed by a worker" : "pushed by the test thread");
    RuntimeContext context(testing::unusedRoot());
    constexpr int kTasks = 6;
    std::mutex nodeLock;  // polled with try_lock: the thread sanitizer does not see timed locking
    std::mutex runsMutex;
    std::vector<int> order;
    std::atomic<int> done{0};
    std::atomic<int> lockTimeouts{0};
    std::atomic<bool> firstEntered{false};
    std::atomic<bool> pushesReturned{false};
    auto callback = [&](int i) {
      return [&, i] {
        if (i == 0) firstEntered = true;
        if (!eventually([&] { return nodeLock.try_lock(); })) {
          lockTimeouts.fetch_add(1);
        } else {
          std::lock_guard lock(runsMutex);
          order.push_back(i);
          nodeLock.unlock();
        }
        done.fetch_add(1);
      };
    };
    // A pusher on the pool takes a worker of its own, and keeps it until the end, so one
    // worker runs the callbacks and their order is the order they were taken in.
    ThreadPool pool(context, fromWorker ? 2 : 1, 1, "p");
    auto publisher = [&] {
      {
        std::unique_lock lock(nodeLock);
        pool.push(callback(0));  // a worker takes it and waits for the lock
        eventually([&] { return firstEntered.load(); });
        for (int i = 1; i < kTasks; ++i) pool.push(callback(i));  // the first fills the only cell
        pushesReturned = true;
      }
      eventually([&] { return done.load() == kTasks; }, 30s);
    };
    std::thread pusherThread;
    if (fromWorker) {
      pool.push(publisher);
    } else {
      pusherThread = std::thread(publisher);
    }
    const bool finished = eventually([&] { return done.load() == kTasks; }, 40s);
    if (pusherThread.joinable()) pusherThread.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(pushesReturned.load());
    EXPECT_EQ(lockTimeouts.load(), 0);
    std::lock_guard lock(runsMutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  }
}

// A thread that is not a worker is held back to the pool's pace: it waits for room while
// the workers keep taking tasks, and goes to the overflow list only once they stall. After
// one such stall, later pushes do not wait again while the workers are still stuck.
TEST(ConcurrencyThreadPool, OtherThreadsWaitForRoomWhileWorkersProgressAndNotOnceTheyStall) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kStall = 300ms;
  RuntimeContext context(testing::unusedRoot());
  std::mutex runsMutex;
  std::vector<int> order;
  auto record = [&](int i) {
    return [&, i] {
      std::lock_guard lock(runsMutex);
      order.push_back(i);
    };
  };
  Gate gate;
  ThreadPool pool(context, 1, 1, "p", ThreadPool::kIdleBeforeSleep, kStall);

  // Progress: every task takes far less than the stall bound, so each push waits for a cell.
  for (int i = 0; i < 8; ++i) {
    pool.push([] { std::this_thread::sleep_for(10ms); });
    EXPECT_EQ(pool.overflowSize(), 0u) << i;
  }

  // Progress behind the overflow list: a worker queues a long series at once, and the next
  // push from this thread waits behind it for far longer than the stall bound, as long as
  // the worker keeps taking tasks.
  constexpr int kSeries = 30;
  std::atomic<int> started{0};
  std::atomic<bool> seriesQueued{false};
  pool.push([&] {
    for (int i = 0; i < kSeries; ++i) {
      pool.push([&] {
        started.fetch_add(1);
        std::this_thread::sleep_for(20ms);
      });
    }
    seriesQueued = true;
  });
  ASSERT_TRUE(eventually([&] { return seriesQueued.load(); }));
  pool.push([] {});
  EXPECT_GE(started.load(), kSeries - 2);  // all but what the one cell and the worker hold
  EXPECT_EQ(pool.overflowSize(), 0u);

  // Stall: the worker is held; the ring's only cell is taken.
  pool.push(gate.blocker());
  ASSERT_TRUE(eventually([&] { return gate.entered.load(); }));
  pool.push(record(0));
  std::atomic<bool> pushesReturned{false};
  Clock::duration firstPush{};
  Clock::duration laterPushes{};
  std::thread pusher([&] {
    const auto start = Clock::now();
    pool.push(record(1));
    const auto afterFirst = Clock::now();
    pool.push(record(2));
    pool.push(record(3));
    firstPush = afterFirst - start;
    laterPushes = Clock::now() - afterFirst;
    pushesReturned = true;
  });
  const bool returned = eventually([&] { return pushesReturned.load(); });
  const std::size_t overflowWhileHeld = pool.overflowSize();
  gate.open.set_value();  // also frees a push that waits for ever, so a faulty pool fails instead of hanging
  pusher.join();
  ASSERT_TRUE(returned);
  EXPECT_EQ(overflowWhileHeld, 3u);
  EXPECT_GE(firstPush, kStall);  // it gave the workers their chance first
  EXPECT_LT(laterPushes, kStall);
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(runsMutex);
    return order.size() == 4;
  }));
  std::lock_guard lock(runsMutex);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ConcurrencyThreadPool, StoppingPoolDropsPushIntoFullRingAndRunsNothingQueued) {
  RuntimeContext context(testing::unusedRoot());
  auto queuedAlive = std::make_shared<int>(0);
  std::weak_ptr<int> queuedWeak = queuedAlive;
  std::atomic<bool> queuedRan{false};
  std::atomic<bool> droppedRan{false};
  {
    ThreadPool pool(context, 1, 1, "p");
    Gate gate;
    pool.push(gate.blocker());
    ASSERT_TRUE(eventually([&] { return gate.entered.load(); }));
    pool.push([&, keep = std::move(queuedAlive)] { queuedRan = true; });
    std::thread stopper([&] { pool.stop(); });  // blocks joining the busy worker
    ASSERT_TRUE(eventually([&] { return pool.stopping(); }));
    pool.push([&] { droppedRan = true; });  // ring full and stopping: returns at once
    gate.open.set_value();
    stopper.join();
    EXPECT_FALSE(queuedWeak.expired());  // still in the ring, unrun
  }
  EXPECT_TRUE(queuedWeak.expired());  // destroyed with the pool
  EXPECT_FALSE(queuedRan.load());
  EXPECT_FALSE(droppedRan.load());
}

TEST(ConcurrencyThreadPool, StopTwiceIsHarmlessAndLogsTwice) {
  RuntimeContext context(testing::unusedRoot());
  ThreadPool pool(context, 2, 8, "twice");
  testing::LogCapture logs;
  pool.stop();
  pool.stop();
  EXPECT_EQ(logs.count("debug|Stopping thread pool twice..."), 2u);
  EXPECT_EQ(logs.count("debug|Thread pool twice stopped."), 2u);
}

struct ThrowCase {
  const char* name;
  ThreadPool::Task task;
  std::string debugLine;
  std::string criticalLine;
};

TEST(ConcurrencyThreadPool, TaskExceptionStopsPoolAndIsHandedOverOnce) {
  const ThrowCase cases[] = {
      {"standard", [] { throw std::runtime_error("boom"); }, "debug|Exception in thread pool p: boom",
       "critical|\x1b[31mApplication shutdown due to exception: boom\x1b[0m"},
      {"unknown", [] { throw 42; }, "debug|Unknown exception in thread pool p",
       "critical|\x1b[31mApplication shutdown due to unknown exception.\x1b[0m"},
      {"empty task", ThreadPool::Task{}, "debug|Exception in thread pool p: bad_function_call",
       "critical|\x1b[31mApplication shutdown due to exception: bad_function_call\x1b[0m"},
  };
  for (const auto& c : cases) {
    for (const bool behindFullRing : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (behindFullRing ? ", pushed by a worker into a full ring" : ""));
      RuntimeContext context(testing::unusedRoot());
      testing::LogCapture logs;
      ThreadPool pool(context, behindFullRing ? 1 : 3, behindFullRing ? 1 : 16, "p");
      if (behindFullRing) {
        pool.push([&pool, task = c.task] {
          pool.push([] {});  // takes the only cell
          pool.push(task);   // waits in the overflow list
        });
      } else {
        pool.push(c.task);
      }
      ASSERT_TRUE(eventually([&] { return context.shutdownRequested.load(); }));
      EXPECT_TRUE(pool.stopping());
      std::atomic<bool> laterRan{false};
      pool.push([&] { laterRan = true; });
      pool.stop();
      EXPECT_FALSE(laterRan.load());
      EXPECT_EQ(logs.count(c.debugLine), 1u);
      EXPECT_EQ(logs.count(c.criticalLine), 1u);
    }
  }
}

TEST(ConcurrencyThreadPool, IdleWorkersSleepAndAPushWakesThem) {
  RuntimeContext context(testing::unusedRoot());
  testing::LogCapture logs;
  ThreadPool pool(context, 2, 8, "sleepy", 30ms);
  ASSERT_TRUE(eventually([&] { return logs.count("trace|[sleepy] worker is going to sleep due to inactivity.") >= 2; }));
  std::atomic<bool> ran{false};
  pool.push([&] { ran = true; });
  EXPECT_TRUE(eventually([&] { return ran.load(); }));
  EXPECT_GE(logs.count("trace|[sleepy] worker woke up."), 1u);
  EXPECT_GE(logs.count("trace|Notified sleeping thread pool sleepy"), 1u);
}

TEST(ConcurrencyThreadPool, WorkersMayPushFromInsideTasks) {
  RuntimeContext context(testing::unusedRoot());
  std::atomic<int> depth{0};
  ThreadPool pool(context, 2, 2, "p");
  std::function<void()> chain = [&] {
    if (depth.fetch_add(1) < 100) pool.push(chain);
  };
  pool.push(chain);
  EXPECT_TRUE(eventually([&] { return depth.load() > 100; }));
  pool.stop();
}

// A clock waits here for the steps it started: tasks pushed by tasks count too, and a pool that
// stopped with tasks it will never run does not keep the waiter forever.
TEST(ConcurrencyThreadPool, WaitUntilIdleCoversTasksPushedByTasksAndEndsOnAStoppingPool) {
  RuntimeContext context(testing::unusedRoot());
  {
    ThreadPool pool(context, 2, 8, "p");
    std::atomic<bool> innerRan{false};
    pool.push([&] {
      std::this_thread::sleep_for(5ms);
      pool.push([&] {
        std::this_thread::sleep_for(5ms);
        innerRan = true;
      });
    });
    pool.waitUntilIdle();
    EXPECT_TRUE(innerRan.load());
    EXPECT_EQ(pool.unfinished(), 0u);
  }
  {
    ThreadPool pool(context, 1, 8, "p");
    pool.push([] { throw std::runtime_error("boom"); });  // ends the only worker
    std::atomic<bool> laterRan{false};
    pool.push([&] { laterRan = true; });
    pool.waitUntilIdle();
    EXPECT_TRUE(pool.stopping());
    EXPECT_FALSE(laterRan.load());
  }
}

// A publisher pushes from inside its locked step. A worker that finds the ring full must
// come back at once, and the task must run later on a worker, never inside the push
// (where it would run under the publisher's lock).
TEST(ConcurrencyThreadPool, WorkerFindingTheRingFullNeitherWaitsNorRunsTheTaskItself) {
  RuntimeContext context(testing::unusedRoot());
  constexpr int kTasks = 6;
  std::mutex runsMutex;
  std::vector<int> order;
  std::vector<std::thread::id> runners;
  std::atomic<int> ran{0};
  std::atomic<bool> pushesReturned{false};
  std::atomic<bool> pusherLeft{false};
  std::thread::id pusherId;
  int ranBeforeReturn = -1;
  std::size_t overflowAfterPushes = 0;
  Gate gate;  // keeps the second worker away from the ring
  ThreadPool pool(context, 2, 1, "p");  // declared last: its workers end before the state they use goes
  pool.push(gate.blocker());
  ASSERT_TRUE(eventually([&] { return gate.entered.load(); }));
  pool.push([&] {
    pusherId = std::this_thread::get_id();
    for (int i = 0; i < kTasks; ++i) {
      pool.push([&, i] {
        std::lock_guard lock(runsMutex);
        order.push_back(i);
        runners.push_back(std::this_thread::get_id());
        ran.fetch_add(1);
      });
    }
    ranBeforeReturn = ran.load();
    overflowAfterPushes = pool.overflowSize();
    pushesReturned = true;
    // Stays busy, so only the other worker can run what was pushed.
    eventually([&] { return ran.load() == kTasks; });
    pusherLeft = true;
  });

  const bool returned = eventually([&] { return pushesReturned.load(); });
  gate.open.set_value();  // also frees a push that waits for room, so a faulty pool fails instead of hanging
  ASSERT_TRUE(returned) << "a worker pushing into a full ring waited for room";
  ASSERT_TRUE(eventually([&] { return pusherLeft.load(); }));
  EXPECT_EQ(ranBeforeReturn, 0);
  EXPECT_EQ(overflowAfterPushes, static_cast<std::size_t>(kTasks - 1));  // one cell, the rest waited behind it
  std::lock_guard lock(runsMutex);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  for (const auto& runner : runners) {
    EXPECT_NE(runner, pusherId);
  }
  EXPECT_EQ(pool.overflowSize(), 0u);
}

// One worker pushes a numbered series from inside a task while the test thread pushes its
// own; the other worker alone runs them, so run order is take order. Each pusher's series
// must come out whole and in order while the ring fills, overflows and drains under it.
TEST(ConcurrencyThreadPool, TasksOfOnePusherAreTakenInPushOrderThroughTheOverflow) {
  for (const std::uint64_t capacity : {1u, 2u, 8u}) {
    SCOPED_TRACE(capacity);
    RuntimeContext context(testing::unusedRoot());
    constexpr int kPerPusher = 400;
    std::mutex runsMutex;
    std::vector<int> fromWorker;
    std::vector<int> fromTestThread;
    std::atomic<int> ran{0};
    std::atomic<bool> pusherStarted{false};
    std::atomic<bool> pusherLeft{false};
    std::atomic<bool> overflowSeen{false};
    auto record = [&](std::vector<int>& into, int i) {
      return [&into, &runsMutex, &ran, i] {
        std::lock_guard lock(runsMutex);
        into.push_back(i);
        ran.fetch_add(1);
      };
    };
    ThreadPool pool(context, 2, capacity, "p");
    pool.push([&] {
      pusherStarted = true;
      for (int i = 0; i < kPerPusher; ++i) {
        pool.push(record(fromWorker, i));
        if (pool.overflowSize() != 0) overflowSeen = true;
      }
      eventually([&] { return ran.load() == 2 * kPerPusher; }, 20s);
      pusherLeft = true;
    });
    ASSERT_TRUE(eventually([&] { return pusherStarted.load(); }));
    for (int i = 0; i < kPerPusher; ++i) {
      pool.push(record(fromTestThread, i));
    }
    ASSERT_TRUE(eventually([&] { return pusherLeft.load(); }, 30s));
    EXPECT_TRUE(overflowSeen.load());
    std::vector<int> expected(kPerPusher);
    std::iota(expected.begin(), expected.end(), 0);
    std::lock_guard lock(runsMutex);
    EXPECT_EQ(fromWorker, expected);
    EXPECT_EQ(fromTestThread, expected);
  }
}

// Every worker fans out into a ring far too small at the same moment: all must keep going,
// and every task runs exactly once.
TEST(ConcurrencyThreadPool, AllWorkersPushingIntoAFullRingMakeProgress) {
  RuntimeContext context(testing::unusedRoot());
  constexpr int kWorkers = 3;
  constexpr int kBranching = 3;
  constexpr int kDepth = 5;
  int perTree = 0;
  for (int level = 0, width = 1; level <= kDepth; ++level, width *= kBranching) perTree += width;
  const int total = kWorkers * perTree;
  std::vector<std::atomic<int>> runs(static_cast<std::size_t>(total));
  std::atomic<int> nextId{0};
  std::atomic<int> rootsStarted{0};
  std::atomic<int> ran{0};
  ThreadPool pool(context, kWorkers, 2, "p");

  std::function<void(int)> spawn;
  std::function<ThreadPool::Task(int)> node = [&](int depth) -> ThreadPool::Task {
    const int id = nextId.fetch_add(1);
    return [&, id, depth] {
      runs[static_cast<std::size_t>(id)].fetch_add(1);
      spawn(depth);
      ran.fetch_add(1);
    };
  };
  spawn = [&](int depth) {
    if (depth == kDepth) return;
    for (int k = 0; k < kBranching; ++k) pool.push(node(depth + 1));
  };
  for (int r = 0; r < kWorkers; ++r) {
    const int id = nextId.fetch_add(1);
    pool.push([&, id] {
      // Every worker holds a root before any of them fans out.
      rootsStarted.fetch_add(1);
      eventually([&] { return rootsStarted.load() == kWorkers; });
      runs[static_cast<std::size_t>(id)].fetch_add(1);
      spawn(0);
      ran.fetch_add(1);
    });
  }
  const bool finished = eventually([&] { return ran.load() == total; }, 30s);
  pool.stop();  // a push still waiting for room drops its task once the pool stops
  ASSERT_TRUE(finished) << ran.load() << " of " << total;
  EXPECT_EQ(nextId.load(), total);
  for (int id = 0; id < total; ++id) {
    EXPECT_EQ(runs[static_cast<std::size_t>(id)].load(), 1) << id;
  }
  EXPECT_FALSE(context.shutdownRequested.load());
}

// Overflow tasks are queued work like ring tasks: a stopping pool runs none of them and
// they go with the pool; a worker's push into a full ring of a stopping pool is dropped.
TEST(ConcurrencyThreadPool, StoppingPoolRunsNoOverflowTaskAndDropsFurtherWorkerPushes) {
  RuntimeContext context(testing::unusedRoot());
  std::vector<std::weak_ptr<int>> queued;
  std::atomic<int> ran{0};
  std::atomic<bool> lateDroppedAtOnce{false};
  {
    Gate gate;
    ThreadPool pool(context, 1, 1, "p");
    pool.push([&] {
      for (int i = 0; i < 3; ++i) {
        auto keep = std::make_shared<int>(i);
        queued.push_back(keep);
        pool.push([&ran, keep] { ran.fetch_add(1); });
      }
      gate.entered = true;
      gate.opened.wait();
      auto late = std::make_shared<int>(9);
      std::weak_ptr<int> lateWeak = late;
      pool.push([&ran, late = std::move(late)] { ran.fetch_add(1); });
      lateDroppedAtOnce = lateWeak.expired();
    });
    ASSERT_TRUE(eventually([&] { return gate.entered.load(); }));
    EXPECT_EQ(pool.overflowSize(), 2u);
    std::thread stopper([&] { pool.stop(); });
    ASSERT_TRUE(eventually([&] { return pool.stopping(); }));
    gate.open.set_value();
    stopper.join();
    for (const auto& weak : queued) EXPECT_FALSE(weak.expired());  // still queued, unrun
  }
  for (const auto& weak : queued) EXPECT_TRUE(weak.expired());  // destroyed with the pool
  EXPECT_TRUE(lateDroppedAtOnce.load());
  EXPECT_EQ(ran.load(), 0);
}

}  // namespace
}  // namespace aerovant
