/*
 * Exercises Topic's slot table. subscribe returns a slot index, reusing the lowest deactivated
 * slot before it appends. deactivate clears a slot's active flag and leaves the vector's length
 * alone. The tests rely on an older snapshot keeping its length and its old callables while still
 * seeing later deactivations, so slot objects are shared between snapshots and a reused slot gets
 * a fresh object. The last two tests race subscribers against each other and against deactivation,
 * checking that indices stay distinct and that no unsubscribe is lost.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/message.hpp"
#include "core/topic.hpp"

namespace aerovant {
namespace {

// Minimal payload whose value field lets the concurrent test tag each subscription's filter.
struct Payload {
  int value{0};
};
using M = Message<Payload>;

TEST(TopicSlots, FirstSubscriptionsAppendInOrder) {
  Topic<M> topic;
  EXPECT_TRUE(topic.snapshot().empty());
  EXPECT_EQ(topic.subscribe([](const M&) {}, {}), 0u);
  EXPECT_EQ(topic.subscribe([](const M&) {}, {}), 1u);
  EXPECT_EQ(topic.snapshot().size(), 2u);
}

TEST(TopicSlots, InactiveSlotIsReusedAndVectorKeepsLength) {
  Topic<M> topic;
  int calls0 = 0;
  int callsNew = 0;
  topic.subscribe([&](const M&) { ++calls0; }, {});
  topic.subscribe([](const M&) {}, {});
  // Slot 0 is freed while slot 1 stays active, so the next subscribe must land at 0 rather than
  // append a third entry.
  topic.deactivate(0);
  EXPECT_EQ(topic.subscribe([&](const M&) { ++callsNew; }, {}), 0u);
  ASSERT_EQ(topic.snapshot().size(), 2u);
  const auto& slot = *topic.snapshot()[0];
  EXPECT_TRUE(slot.active.load());
  // Calling the stored callback shows that reuse replaced the callable: only the new counter
  // moves.
  slot.callback(M(Payload{}));
  EXPECT_EQ(callsNew, 1);
  EXPECT_EQ(calls0, 0);
}

TEST(TopicSlots, LowestInactiveSlotWins) {
  Topic<M> topic;
  for (int i = 0; i < 3; ++i) topic.subscribe([](const M&) {}, {});
  // Deactivation order does not matter: with slots 1 and 2 free, 1 is taken first, then 2, and
  // only then does the vector grow to index 3.
  topic.deactivate(2);
  topic.deactivate(1);
  EXPECT_EQ(topic.subscribe([](const M&) {}, {}), 1u);
  EXPECT_EQ(topic.subscribe([](const M&) {}, {}), 2u);
  EXPECT_EQ(topic.subscribe([](const M&) {}, {}), 3u);
  EXPECT_EQ(topic.snapshot().size(), 4u);
}

TEST(TopicSlots, RepeatedUnsubscribeSubscribeKeepsLength) {
  Topic<M> topic;
  topic.subscribe([](const M&) {}, {});
  const auto index = topic.subscribe([](const M&) {}, {});
  // Fifty free-and-reuse cycles on the same index must never grow the vector past its two entries.
  for (int i = 0; i < 50; ++i) {
    topic.deactivate(index);
    EXPECT_EQ(topic.subscribe([](const M&) {}, {}), index);
  }
  EXPECT_EQ(topic.snapshot().size(), 2u);
}

TEST(TopicSlots, DeactivateOutOfRangeIsIgnored) {
  Topic<M> topic;
  topic.subscribe([](const M&) {}, {});
  // Index 7 is past the single slot; the call leaves slot 0 active instead of failing.
  topic.deactivate(7);
  EXPECT_TRUE(topic.snapshot()[0]->active.load());
}

TEST(TopicSlots, SnapshotSurvivesLaterChanges) {
  Topic<M> topic;
  int oldCalls = 0;
  topic.subscribe([&](const M&) { ++oldCalls; }, {});
  const auto& before = topic.snapshot();
  topic.subscribe([](const M&) {}, {});
  topic.deactivate(0);
  topic.subscribe([](const M&) {}, {});  // reuses slot 0 with a new callback
  ASSERT_EQ(before.size(), 1u);
  // The old snapshot still holds the old callable, alive, and sees it deactivated.
  EXPECT_FALSE(before[0]->active.load());
  // The old callable still runs through the old snapshot even though slot 0 now holds a different
  // subscriber, so oldCalls reaches 1.
  before[0]->callback(M(Payload{}));
  EXPECT_EQ(oldCalls, 1);
  EXPECT_EQ(topic.snapshot().size(), 2u);
}

TEST(TopicSlots, UnsubscribeIsSeenThroughOlderSnapshots) {
  Topic<M> topic;
  topic.subscribe([](const M&) {}, {});
  const auto& before = topic.snapshot();
  topic.subscribe([](const M&) {}, {});  // append: a new vector
  // Deactivating after the append still reaches the slot object seen through the pre-append
  // snapshot.
  topic.deactivate(0);
  EXPECT_FALSE(before[0]->active.load());
}

TEST(TopicSlots, TypeIsTheMessageType) {
  Topic<M> topic;
  const BaseTopic& base = topic;
  EXPECT_EQ(base.type(), typeid(M));
}

TEST(ConcurrencyTopicSlots, ParallelAppendsGetDistinctSlotsWithTheirOwnCallbacks) {
  Topic<M> topic;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 50;
  std::vector<std::vector<std::uint64_t>> indices(kThreads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Every thread spins until go is set so the 400 subscriptions contend as closely as possible;
    // each filter matches only its own tag t * 1000 + i.
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) {
        const int tag = t * 1000 + i;
        indices[t].push_back(topic.subscribe([](const M&) {}, [tag](const M& m) { return m.get().value == tag; }));
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  const auto& slots = topic.snapshot();
  ASSERT_EQ(slots.size(), static_cast<std::size_t>(kThreads * kPerThread));
  std::vector<bool> seen(slots.size(), false);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) {
      const auto index = indices[t][i];
      ASSERT_LT(index, slots.size());
      EXPECT_FALSE(seen[index]);
      seen[index] = true;
      // Feeding the matching tag through the slot's filter shows the slot at that index holds the
      // pair registered by that very call, not a neighbour's.
      EXPECT_TRUE(slots[index]->filter(M(Payload{t * 1000 + i})));
    }
  }
}

TEST(ConcurrencyTopicSlots, UnsubscribeIsNeverLostToAConcurrentSubscribe) {
  for (int round = 0; round < 200; ++round) {
    Topic<M> topic;
    for (int i = 0; i < 4; ++i) topic.subscribe([](const M&) {}, {});
    // Deactivations of slots 0 to 3 race with four subscribes that may reuse those same slots;
    // whatever the interleaving, exactly four of the four to eight slots must end active.
    std::thread unsubscriber([&] {
      for (std::uint64_t i = 0; i < 4; ++i) topic.deactivate(i);
    });
    std::thread subscriber([&] {
      for (int i = 0; i < 4; ++i) topic.subscribe([](const M&) {}, {});
    });
    unsubscriber.join();
    subscriber.join();
    // Four subscriptions live; every other slot must be inactive.
    int active = 0;
    for (const auto& slot : topic.snapshot()) active += slot->active.load() ? 1 : 0;
    ASSERT_EQ(active, 4) << "round " << round;
  }
}

}  // namespace
}  // namespace aerovant
