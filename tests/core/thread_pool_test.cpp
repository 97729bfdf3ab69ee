#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/runtime_context.hpp"
#include "core/thread_pool.hpp"
#include "log_capture.hpp"
#include "test_nodes.hpp"

namespace aerovant {
namespace {

using concurrency::ThreadPool;
using namespace std::chrono_literals;

// Waits up to a generous bound for a condition that a correct pool makes true quickly.
template <typename Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds bound = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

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

TEST(ConcurrencyThreadPool, OneCellRingHoldsOneTaskAtATime) {
  RuntimeContext context(testing::unusedRoot());
  ThreadPool pool(context, 1, 1, "p");
  Gate gate;
  pool.push(gate.blocker());
  ASSERT_TRUE(eventually([&] { return gate.entered.load(); }));
  std::atomic<bool> secondRan{false};
  pool.push([&] { secondRan = true; });  // fills the only cell
  std::atomic<bool> thirdReturned{false};
  std::thread producer([&] {
    pool.push([] {});
    thirdReturned = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(thirdReturned.load());  // waits while the worker is busy and the ring full
  gate.open.set_value();
  producer.join();
  EXPECT_TRUE(thirdReturned.load());
  EXPECT_TRUE(eventually([&] { return secondRan.load(); }));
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
    SCOPED_TRACE(c.name);
    RuntimeContext context(testing::unusedRoot());
    testing::LogCapture logs;
    ThreadPool pool(context, 3, 16, "p");
    pool.push(c.task);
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

// Every worker publishing into a full ring must not wait for a worker to make room.
TEST(ConcurrencyThreadPool, WorkerFindingTheRingFullRunsTheTaskItself) {
  RuntimeContext context(testing::unusedRoot());
  std::atomic<int> ran{0};
  ThreadPool pool(context, 1, 1, "p");
  pool.push([&] {
    for (int i = 0; i < 3; ++i) pool.push([&] { ran.fetch_add(1); });
  });
  EXPECT_TRUE(eventually([&] { return ran.load() == 3; }, 5s));
  pool.stop();
}

}  // namespace
}  // namespace aerovant
