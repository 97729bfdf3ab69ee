/*
 * Tests synchronous publish and message identity. Message ids count up from zero separately for
 * each payload type and stay unique across threads. Copies of a message share one payload record,
 * while integer and enum payloads are kept by value. Publisher::publish walks the topic's slots in
 * order on the calling thread and skips inactive and filtered-out slots. It hands over the very
 * object published, lets exceptions from callbacks and filters escape, and writes trace lines
 * through whichever default logger is installed at that moment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/spdlog.h>

#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "log_capture.hpp"
#include "test_nodes.hpp"

namespace aerovant {
namespace {

struct Reading {
  int value{0};
};
struct IdProbeA {
  int x{0};
};
struct IdProbeB {
  int x{0};
};
// An enum payload type, used to check that enums are stored by value.
enum class Code : std::uint8_t { A = 1, B = 3 };

class Publishing : public ::testing::Test {
 protected:
  RuntimeContext context{testing::unusedRoot()};
  testing::PlainNode node{context, NodeType::Controller};
  Publisher<Reading> publisher{context, &node, TopicKey::DroneState};
};

TEST(MessageIds, CountPerPayloadTypeFromZero) {
  // Relies on these being the first IdProbeA messages made in the process.
  EXPECT_EQ(Message<IdProbeA>(IdProbeA{}).id, 0u);
  EXPECT_EQ(Message<IdProbeA>(IdProbeA{}).id, 1u);
  // IdProbeB has its own counter, so it starts at 0 while IdProbeA goes on to 2.
  EXPECT_EQ(Message<IdProbeB>(IdProbeB{}).id, 0u);
  EXPECT_EQ(Message<IdProbeA>(IdProbeA{}).id, 2u);
}

TEST(MessageIds, PayloadStorage) {
  // Integer and enum payloads are held by value; a struct such as Reading sits behind a shared
  // pointer, as payload.get() below shows.
  static_assert(kPayloadByValue<long long>);
  static_assert(kPayloadByValue<Code>);
  static_assert(!kPayloadByValue<Reading>);
  Reading source{5};
  Message<Reading> message(source);
  source.value = 9;  // later changes of the publisher's own state do not reach the message
  Message<Reading> copy = message;
  EXPECT_EQ(copy.id, message.id);
  EXPECT_EQ(copy.payload.get(), message.payload.get());  // copies share one record
  EXPECT_EQ(copy.get().value, 5);
  Message<Code> code(Code::B);
  EXPECT_EQ(code.payload, Code::B);
}

TEST(ConcurrencyMessageIds, UniqueAcrossThreads) {
  // A local type gives this test a counter no other test touches.
  struct Probe {};
  constexpr int kThreads = 8;
  constexpr int kEach = 2000;
  std::vector<std::vector<std::uint64_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) ids[t].push_back(Message<Probe>(Probe{}).id);
    });
  }
  for (auto& th : threads) th.join();
  // The counter lives as long as the process, so a repeated run starts above zero.
  std::uint64_t first = ids[0][0];
  for (const auto& list : ids) first = std::min(first, *std::min_element(list.begin(), list.end()));
  // 8 × 2000 = 16000 ids should cover first to first + 15999, each exactly once.
  std::vector<bool> seen(kThreads * kEach, false);
  for (const auto& list : ids) {
    for (auto id : list) {
      // ASSERT before indexing, so a stray id stops the test instead of writing past the vector.
      ASSERT_LT(id - first, seen.size());
      EXPECT_FALSE(seen[id - first]) << id;
      seen[id - first] = true;
    }
  }
}

TEST_F(Publishing, NoSubscribersOnlyTraces) {
  testing::LogCapture logs;
  Message<Reading> message(Reading{1});
  publisher.publish(message);
  // Exactly one line, the publish trace, because there is no subscriber.
  EXPECT_EQ(logs.lines(),
            std::vector<std::string>{"trace|[Controller] [Publisher DroneState] Publishing message id " +
                                     std::to_string(message.id)});
}

// The level is read from whatever default logger is installed at the moment of the
// publish, so a level raised on the logger itself, or a logger swapped in later, is
// followed at once.
TEST_F(Publishing, TraceLinesFollowTheDefaultLoggerOfTheMoment) {
  Subscriber<Reading> a(context, &node, TopicKey::DroneState);
  Subscriber<Reading> b(context, &node, TopicKey::DroneState);
  a.subscribeSync([](const Message<Reading>&) { spdlog::info("a ran"); });
  b.subscribeSync([](const Message<Reading>&) { spdlog::info("b ran"); },
                  [](const Message<Reading>& m) { return m.get().value > 10; });
  const auto traced = [](std::uint64_t id) {
    const std::string n = std::to_string(id);
    return std::vector<std::string>{"trace|[Controller] [Publisher DroneState] Publishing message id " + n,
                                    "trace|[Controller] [Subscriber DroneState] Received message id " + n,
                                    "info|a ran"};
  };

  // At debug level both trace lines are dropped, leaving only the callback's info line.
  testing::LogCapture outer(spdlog::level::debug);
  publisher.publish(Message<Reading>(Reading{1}));
  EXPECT_EQ(outer.lines(), std::vector<std::string>{"info|a ran"});

  outer.clear();
  // Changes the level of the default logger, which here is outer's capture logger.
  spdlog::set_level(spdlog::level::trace);  // raises the level of the installed logger
  Message<Reading> first(Reading{1});
  publisher.publish(first);
  EXPECT_EQ(outer.lines(), traced(first.id));  // b's filter refused it: no line for b

  // The nested capture becomes the default, so the next publish goes only to inner; outer keeps
  // its earlier lines.
  testing::LogCapture inner(spdlog::level::trace);
  Message<Reading> second(Reading{1});
  publisher.publish(second);
  EXPECT_EQ(inner.lines(), traced(second.id));
  EXPECT_EQ(outer.lines(), traced(first.id));
}

TEST_F(Publishing, SlotOrderFilterAndInactiveSlots) {
  std::vector<std::string> order;
  Subscriber<Reading> a(context, &node, TopicKey::DroneState);
  Subscriber<Reading> b(context, &node, TopicKey::DroneState);
  Subscriber<Reading> c(context, &node, TopicKey::DroneState);
  Subscriber<Reading> d(context, &node, TopicKey::DroneState);
  a.subscribeSync([&](const Message<Reading>&) { order.push_back("a"); });
  b.subscribeSync([&](const Message<Reading>&) { order.push_back("b"); },
                  [](const Message<Reading>& m) { return m.get().value > 10; });
  c.subscribeSync([&](const Message<Reading>&) { order.push_back("c"); });
  d.subscribeSync([&](const Message<Reading>&) { order.push_back("d"); });
  // c's slot stays in place but inactive, so publishes skip it.
  c.unsubscribe();

  publisher.publish(Message<Reading>(Reading{1}));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "d"}));
  order.clear();
  publisher.publish(Message<Reading>(Reading{11}));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "d"}));

  // A later subscription reuses c's slot and so is visited before d.
  order.clear();
  Subscriber<Reading> e(context, &node, TopicKey::DroneState);
  e.subscribeSync([&](const Message<Reading>&) { order.push_back("e"); });
  // Slot 2 is the one c freed; a fresh slot would be index 4.
  EXPECT_EQ(e.slotIndex(), 2u);
  publisher.publish(Message<Reading>(Reading{1}));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "e", "d"}));
}

TEST_F(Publishing, CallbackSeesThePublishedObjectItself) {
  Subscriber<Reading> a(context, &node, TopicKey::DroneState);
  const Message<Reading>* seen = nullptr;
  const Message<Reading>* filtered = nullptr;
  a.subscribeSync([&](const Message<Reading>& m) { seen = &m; },
                  [&](const Message<Reading>& m) {
                    filtered = &m;
                    return true;
                  });
  Message<Reading> message(Reading{3});
  publisher.publish(message);
  EXPECT_EQ(seen, &message);
  // Synchronous delivery hands the caller's own Message object to both the filter and the
  // callback, with no copy.
  EXPECT_EQ(filtered, &message);
}

TEST_F(Publishing, ThrowingCallbackStopsDeliveryAndReachesPublisher) {
  Subscriber<Reading> a(context, &node, TopicKey::DroneState);
  Subscriber<Reading> b(context, &node, TopicKey::DroneState);
  int bCalls = 0;
  a.subscribeSync([](const Message<Reading>&) { throw std::runtime_error("boom"); });
  b.subscribeSync([&](const Message<Reading>&) { ++bCalls; });
  // The exception ends the slot walk, so b, in a later slot, is not called.
  EXPECT_THROW(publisher.publish(Message<Reading>(Reading{})), std::runtime_error);
  EXPECT_EQ(bCalls, 0);
  a.unsubscribe();
  publisher.publish(Message<Reading>(Reading{}));
  EXPECT_EQ(bCalls, 1);
}

TEST_F(Publishing, ThrowingFilterPropagates) {
  Subscriber<Reading> a(context, &node, TopicKey::DroneState);
  a.subscribeSync([](const Message<Reading>&) {},
                  [](const Message<Reading>&) -> bool { throw std::logic_error("filter"); });
  EXPECT_THROW(publisher.publish(Message<Reading>(Reading{})), std::logic_error);
}

TEST_F(Publishing, SubscriptionMadeDuringPublishMissesThatMessage) {
  Subscriber<Reading> a(context, &node, TopicKey::DroneState);
  Subscriber<Reading> late(context, &node, TopicKey::DroneState);
  int lateCalls = 0;
  a.subscribeSync([&](const Message<Reading>&) {
    // Subscribes late from inside the first delivery; the message in progress does not reach the
    // new slot, only the next one does.
    if (!late.isSubscribed()) late.subscribeSync([&](const Message<Reading>&) { ++lateCalls; });
  });
  publisher.publish(Message<Reading>(Reading{}));
  EXPECT_EQ(lateCalls, 0);
  publisher.publish(Message<Reading>(Reading{}));
  EXPECT_EQ(lateCalls, 1);
}

TEST_F(Publishing, CallbackMayPublishOnAnotherTopic) {
  // A long long payload takes the by-value storage path.
  Publisher<long long> timePublisher(context, &node, TopicKey::SimTime);
  Subscriber<long long> timeSubscriber(context, &node, TopicKey::SimTime);
  Subscriber<Reading> relay(context, &node, TopicKey::DroneState);
  std::vector<std::string> order;
  timeSubscriber.subscribeSync([&](const Message<long long>& m) { order.push_back("time " + std::to_string(m.get())); });
  relay.subscribeSync([&](const Message<Reading>& m) {
    order.push_back("reading");
    // The nested publish runs its synchronous delivery before returning, which gives the order
    // reading, time 42, reading done.
    timePublisher.publish(Message<long long>(m.get().value));
    order.push_back("reading done");
  });
  publisher.publish(Message<Reading>(Reading{42}));
  EXPECT_EQ(order, (std::vector<std::string>{"reading", "time 42", "reading done"}));
}

}  // namespace
}  // namespace aerovant
