/*
 * Tests message delivery through the runtime's thread pool. The fixture starts a two-worker pool
 * before each test and shuts it down after. A Subscriber built while the pool exists defaults to
 * pooled delivery. subscribeSync, the synchronous flag, a handle built with no pool, or a
 * shut-down pool keep delivery on the publishing thread. Filters run on the publisher's thread,
 * and only accepted messages become tasks, each holding its own callback and message copy. Other
 * tests cover publishes from workers, TickInTurn waiting, a throwing callback stopping the pool,
 * and publishes racing re-subscription.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "eventually.hpp"
#include "log_capture.hpp"
#include "test_nodes.hpp"

namespace aerovant {
namespace {

using namespace std::chrono_literals;

struct Sample {
  int value{0};
};
struct Other {
  int value{0};
};
using SampleMessage = Message<Sample>;

using testing::eventually;

class ConcurrencyPooledDelivery : public ::testing::Test {
 protected:
  // Two workers: the overlap and blocking tests depend on exactly this count.
  void SetUp() override { context.InitializeThreadPool(2, 64, "main_thread_pool"); }
  // Several tests already shut the pool down, so this call must cope with an already stopped pool.
  void TearDown() override { context.shutdownThreadPool(); }

  RuntimeContext context{testing::unusedRoot()};
  testing::PlainNode node{context, NodeType::GpsSensor};
  Publisher<Sample> publisher{context, &node, TopicKey::GpsData};
};

TEST_F(ConcurrencyPooledDelivery, CallbackRunsOnAWorkerWithASharedPayloadCopy) {
  testing::LogCapture logs;
  Subscriber<Sample> handle(context, &node, TopicKey::GpsData);
  // A handle built while the pool is up picks pooled delivery and logs that choice.
  EXPECT_TRUE(handle.usesPool());
  EXPECT_TRUE(logs.has("debug|[GpsSensor] [Subscriber GpsData] Using global thread pool."));
  std::promise<std::tuple<std::thread::id, std::uint64_t, const Sample*>> seen;
  // The promise carries the worker's thread id, the message id and the payload address back to the
  // test thread.
  handle.subscribe([&](const SampleMessage& m) { seen.set_value({std::this_thread::get_id(), m.id, m.payload.get()}); });
  EXPECT_FALSE(logs.has("trace|[GpsSensor] [Subscriber GpsData] Subscribing synchronously."));
  SampleMessage message(Sample{5});
  publisher.publish(message);
  auto future = seen.get_future();
  // A bounded wait, so a lost delivery fails the test instead of hanging it.
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  const auto [thread, id, record] = future.get();
  EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_EQ(id, message.id);
  EXPECT_EQ(record, message.payload.get());  // the payload record is shared, not copied
  // Clang 14 (the fuzz preset) cannot capture a structured binding: the lambda takes a copy.
  EXPECT_TRUE(eventually([&, id = id] {
    return logs.has("trace|[GpsSensor] [Subscriber GpsData] Received message id " + std::to_string(id));
  }));
  context.shutdownThreadPool();  // the worker may still be leaving set_value
}

TEST_F(ConcurrencyPooledDelivery, SynchronousFlagAndPoolLessHandlesDeliverOnThePublisher) {
  std::vector<std::thread::id> threads;
  Subscriber<Sample> flagged(context, &node, TopicKey::GpsData);
  // The third argument true asks for synchronous delivery even though the pool exists, so the
  // callback runs inside publish and an unguarded vector is enough.
  flagged.subscribe([&](const SampleMessage&) { threads.push_back(std::this_thread::get_id()); }, {}, true);
  publisher.publish(SampleMessage(Sample{}));
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads[0], std::this_thread::get_id());
}

TEST_F(ConcurrencyPooledDelivery, HandleBuiltBeforeThePoolStaysSynchronous) {
  // The pool is down while the handle is built; starting it again afterwards leaves the handle
  // synchronous.
  context.shutdownThreadPool();
  Subscriber<Sample> early(context, &node, TopicKey::GpsData);
  context.InitializeThreadPool(2, 64, "main_thread_pool");
  EXPECT_FALSE(early.usesPool());
  std::thread::id thread;
  early.subscribe([&](const SampleMessage&) { thread = std::this_thread::get_id(); });
  publisher.publish(SampleMessage(Sample{}));
  EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(ConcurrencyPooledDelivery, RefusedMessagesMakeNoTask) {
  testing::LogCapture logs;
  Subscriber<Sample> handle(context, &node, TopicKey::GpsData);
  std::atomic<int> delivered{0};
  std::atomic<int> filtered{0};
  handle.subscribe([&](const SampleMessage&) { delivered.fetch_add(1); },
                   [&](const SampleMessage& m) {
                     filtered.fetch_add(1);
                     return m.get().value % 2 == 0;
                   });
  SampleMessage odd(Sample{1});
  // Values 0 to 9 give five even numbers; the odd message published last is later traced by its
  // id.
  for (int i = 0; i < 10; ++i) publisher.publish(SampleMessage(Sample{i}));
  publisher.publish(odd);
  EXPECT_EQ(filtered.load(), 11);  // filters run on the publishing thread, before any hand-off
  // Deliveries are asynchronous, so they are polled; joining the pool next ensures no late task
  // can raise the count.
  ASSERT_TRUE(eventually([&] { return delivered.load() == 5; }));
  context.shutdownThreadPool();
  EXPECT_EQ(delivered.load(), 5);
  // No received trace for the refused message shows it never reached a worker.
  EXPECT_FALSE(logs.has("trace|[GpsSensor] [Subscriber GpsData] Received message id " + std::to_string(odd.id)));
}

TEST_F(ConcurrencyPooledDelivery, QueuedTasksKeepTheirCallbackAcrossResubscribeAndAppend) {
  // Block both workers so the deliveries stay queued while the slot is reused and the vector grows.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> blocked{0};
  auto pool = context.getThreadPool().get();
  // One blocking task per worker, so nothing queued after them can start until release.
  for (int i = 0; i < 2; ++i) {
    pool->push([&blocked, released] {
      blocked.fetch_add(1);
      released.wait();
    });
  }
  // Both workers must be inside a blocker before publishing, or a delivery could run early.
  ASSERT_TRUE(eventually([&] { return blocked.load() == 2; }));

  Subscriber<Sample> handle(context, &node, TopicKey::GpsData);
  auto oldCalls = std::make_shared<std::atomic<int>>(0);
  std::weak_ptr<std::atomic<int>> oldState = oldCalls;
  // The counter lives only in this lambda's capture, so oldState tracks the callback's lifetime.
  handle.subscribe([calls = std::move(oldCalls)](const SampleMessage&) { calls->fetch_add(1); });
  // Five deliveries queue behind the blockers, each holding the old callback.
  for (int i = 0; i < 5; ++i) publisher.publish(SampleMessage(Sample{i}));

  std::atomic<int> newCalls{0};
  handle.unsubscribe();
  handle.subscribe([&](const SampleMessage&) { newCalls.fetch_add(1); });  // same slot, replaced in place
  Subscriber<Sample> other(context, &node, TopicKey::GpsData);
  other.subscribe([](const SampleMessage&) {});  // append: the vector is replaced
  // The handle ends unsubscribed, so nothing new should run for it.
  handle.unsubscribe();
  EXPECT_FALSE(oldState.expired());  // the queued tasks own the old callback

  release.set_value();
  ASSERT_TRUE(eventually([&] {
    auto state = oldState.lock();
    // All five queued tasks ran the old callback, even though the slot has since held another
    // callback and then none.
    return state && state->load() == 5;
  }));
  // The replacement never ran, since each task kept the callback it was made with.
  EXPECT_EQ(newCalls.load(), 0);
  context.shutdownThreadPool();  // workers joined before the locals they touch go
}

// What a pooled callback publishes reaches the pooled subscribers on its own worker, in slot order,
// before its publish returns: as on one thread, whatever the workers happen to be doing.
TEST_F(ConcurrencyPooledDelivery, PublishFromAWorkerRunsThereInSlotOrder) {
  Subscriber<Sample> first(context, &node, TopicKey::GpsData);
  Subscriber<Other> slow(context, &node, TopicKey::ImuData);
  Subscriber<Other> quick(context, &node, TopicKey::ImuData);
  Publisher<Other> relay(context, &node, TopicKey::ImuData);
  std::mutex mutex;
  std::vector<std::pair<std::string, std::thread::id>> seen;
  const auto note = [&](const char* what) {
    std::lock_guard lock(mutex);
    seen.emplace_back(what, std::this_thread::get_id());
  };
  // slow sleeps so that, if the relay publish did not run its deliveries in slot order before
  // returning, quick or relayed would be noted first.
  slow.subscribe([&](const Message<Other>&) {
    std::this_thread::sleep_for(5ms);
    note("slow");
  });
  quick.subscribe([&](const Message<Other>&) { note("quick"); });
  std::promise<void> done;
  // Runs on a worker; its ImuData publish delivers to slow and then to quick before
  // note("relayed").
  first.subscribe([&](const SampleMessage&) {
    relay.publish(Message<Other>(Other{}));
    note("relayed");
    done.set_value();
  });
  publisher.publish(SampleMessage(Sample{}));
  ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
  context.shutdownThreadPool();
  std::lock_guard lock(mutex);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, "slow");
  EXPECT_EQ(seen[1].first, "quick");
  EXPECT_EQ(seen[2].first, "relayed");
  // All three notes come from one worker, and it is not the test thread.
  EXPECT_EQ(seen[0].second, seen[2].second);
  EXPECT_EQ(seen[1].second, seen[2].second);
  EXPECT_NE(seen[2].second, std::this_thread::get_id());
}

// Inside a clock's tick a pooled delivery has run, with what it published, when its publish
// returns; on any other thread (a window publishing a command) the publish does not wait.
TEST_F(ConcurrencyPooledDelivery, TickInTurnPublishReturnsOnceItsPooledWorkHasRun) {
  Subscriber<Sample> step(context, &node, TopicKey::GpsData);
  Subscriber<Other> consumer(context, &node, TopicKey::ImuData);
  Publisher<Other> output(context, &node, TopicKey::ImuData);
  std::atomic<int> consumed{0};
  std::atomic<bool> ranElsewhere{false};
  std::shared_future<void> hold;
  consumer.subscribe([&](const Message<Other>&) { consumed.fetch_add(1); });
  // The test thread plays the clock; step records whether it ran on another thread.
  const std::thread::id clock = std::this_thread::get_id();
  step.subscribe([&](const SampleMessage&) {
    ranElsewhere = std::this_thread::get_id() != clock;
    // hold is empty during the tick part; afterwards it holds the worker, to show that a publish
    // outside a tick returns first.
    if (hold.valid()) hold.wait();
    std::this_thread::sleep_for(5ms);
    output.publish(Message<Other>(Other{}));
  });
  {
    // While tick lives, this thread's publish waits for the pooled step, including the nested
    // output publish.
    const concurrency::TickInTurn tick;
    publisher.publish(SampleMessage(Sample{}));
    EXPECT_EQ(consumed.load(), 1);
    EXPECT_TRUE(ranElsewhere.load());
  }
  std::promise<void> release;
  hold = release.get_future().share();
  publisher.publish(SampleMessage(Sample{}));
  // Outside a tick, publish has returned while the worker waits at hold, so nothing new has been
  // consumed yet.
  EXPECT_EQ(consumed.load(), 1);
  release.set_value();
  EXPECT_TRUE(eventually([&] { return consumed.load() == 2; }));
  context.shutdownThreadPool();  // the worker may still be leaving the step
}

TEST_F(ConcurrencyPooledDelivery, PoolGoneDeliversSynchronously) {
  Subscriber<Sample> handle(context, &node, TopicKey::GpsData);
  std::thread::id thread;
  int calls = 0;
  handle.subscribe([&](const SampleMessage&) {
    thread = std::this_thread::get_id();
    ++calls;
  });
  // The pool stops after subscribe, and the pooled handle then calls the callback on the
  // publishing thread.
  context.shutdownThreadPool();
  publisher.publish(SampleMessage(Sample{}));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(ConcurrencyPooledDelivery, CallbacksOfOneSubscriptionOverlap) {
  Subscriber<Sample> handle(context, &node, TopicKey::GpsData);
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  std::atomic<int> finished{0};
  handle.subscribe([&](const SampleMessage&) {
    const int now = running.fetch_add(1) + 1;
    int seen = peak.load();
    // Raises peak to the number now running; compare_exchange_weak reloads seen on failure, so the
    // loop ends once peak is at least now.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    // Each call waits up to 2 s for the other; peak reaches 2 only if both run at once on the two
    // workers.
    eventually([&] { return peak.load() >= 2; }, 2s);
    running.fetch_sub(1);
    finished.fetch_add(1);
  });
  publisher.publish(SampleMessage(Sample{}));
  publisher.publish(SampleMessage(Sample{}));
  ASSERT_TRUE(eventually([&] { return finished.load() == 2; }));
  context.shutdownThreadPool();
  EXPECT_EQ(peak.load(), 2);
}

TEST_F(ConcurrencyPooledDelivery, ThrowingCallbackStopsThePoolAndSetsTheFlag) {
  testing::LogCapture logs;
  Subscriber<Sample> handle(context, &node, TopicKey::GpsData);
  handle.subscribe([](const SampleMessage&) { throw std::runtime_error("sensor failed"); });
  publisher.publish(SampleMessage(Sample{}));  // the error does not reach the publisher
  // The error is handled off this thread, where it sets shutdownRequested, so the flag is polled.
  ASSERT_TRUE(eventually([&] { return context.shutdownRequested.load(); }));
  // At this point the pool is marked stopping but not yet joined.
  EXPECT_TRUE(context.getThreadPool().get()->stopping());
  context.shutdownThreadPool();  // joins the worker, which has logged by then
  // The exact critical line, escape sequences included, is checked only after the join.
  EXPECT_TRUE(logs.has("critical|\x1b[31mApplication shutdown due to exception: sensor failed\x1b[0m"));
}

TEST_F(ConcurrencyPooledDelivery, PublishWhileSubscribingAndUnsubscribing) {
  Subscriber<Sample> steady(context, &node, TopicKey::GpsData);
  std::atomic<int> steadyCalls{0};
  // A synchronous slot runs on each publishing thread, so its count must match published exactly.
  steady.subscribeSync([&](const SampleMessage&) { steadyCalls.fetch_add(1); });
  std::atomic<bool> stop{false};
  std::atomic<int> published{0};
  std::vector<std::thread> publishers;
  for (int t = 0; t < 2; ++t) {
    // Two threads publish without pause while the main thread churns two other slots.
    publishers.emplace_back([&] {
      while (!stop.load()) {
        publisher.publish(SampleMessage(Sample{1}));
        published.fetch_add(1);
      }
    });
  }
  std::atomic<int> toggledCalls{0};
  {
    Subscriber<Sample> pooled(context, &node, TopicKey::GpsData);
    Subscriber<Sample> sync(context, &node, TopicKey::GpsData);
    // 300 rounds of pooled and synchronous subscribe and unsubscribe on the same two slots, while
    // publishes walk the slot list.
    for (int i = 0; i < 300; ++i) {
      pooled.subscribe([&](const SampleMessage&) { toggledCalls.fetch_add(1); });
      sync.subscribeSync([&](const SampleMessage&) { toggledCalls.fetch_add(1); });
      std::this_thread::yield();
      sync.unsubscribe();
      pooled.unsubscribe();
    }
  }
  stop = true;
  for (auto& t : publishers) t.join();
  context.shutdownThreadPool();
  EXPECT_EQ(steadyCalls.load(), published.load());  // the steady slot never missed a message
  // Three slots: steady plus the two that pooled and sync kept reusing; no round added another.
  EXPECT_EQ(context.topicRegistry->getTopic<Sample>(TopicKey::GpsData)->snapshot().size(), 3u);
}

}  // namespace
}  // namespace aerovant
