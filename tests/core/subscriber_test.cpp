/*
 * Tests Subscriber handles on a SimTime topic fed by the fixture's publisher. They cover
 * synchronous delivery, the trace lines a handle writes, and how subscribing, unsubscribing and
 * destruction take and free slots in the topic. The fixture's context never gets a thread pool, so
 * every callback here runs inside publish. Log lines are prefixed with the node type and the topic
 * key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "log_capture.hpp"
#include "test_nodes.hpp"

namespace aerovant {
namespace {

using Time = Message<long long>;

class SubscriberHandles : public ::testing::Test {
 protected:
  RuntimeContext context{testing::unusedRoot()};
  // IMU is passed so the expected log prefix is "[IMU]" rather than the one for the default node
  // type.
  testing::PlainNode node{context, NodeType::IMU};
  Publisher<long long> publisher{context, &node, TopicKey::SimTime};
};

TEST_F(SubscriberHandles, WithoutPoolDeliveryIsSynchronousWhateverTheFlag) {
  testing::LogCapture logs;
  Subscriber<long long> handle(context, &node, TopicKey::SimTime);
  EXPECT_FALSE(handle.usesPool());
  std::vector<long long> got;
  // The last argument declines pooled delivery, but the context has no pool anyway, so the handle
  // subscribes synchronously and logs that.
  handle.subscribe([&](const Time& m) { got.push_back(m.get()); }, {}, false);
  EXPECT_TRUE(logs.has("trace|[IMU] [Subscriber SimTime] Subscribing synchronously."));
  Time message(7);
  publisher.publish(message);
  EXPECT_EQ(got, std::vector<long long>{7});  // already delivered when publish returned
  // Each delivered message is logged together with its id.
  EXPECT_TRUE(logs.has("trace|[IMU] [Subscriber SimTime] Received message id " + std::to_string(message.id)));
}

TEST_F(SubscriberHandles, LifecycleLogsAndFlags) {
  testing::LogCapture logs;
  {
    Subscriber<long long> handle(context, &node, TopicKey::SimTime);
    EXPECT_FALSE(handle.isSubscribed());
    // slotIndex already reads 0 before the handle subscribes.
    EXPECT_EQ(handle.slotIndex(), 0u);
    handle.subscribeSync([](const Time&) {});
    EXPECT_TRUE(handle.isSubscribed());
    handle.unsubscribe();
    EXPECT_FALSE(handle.isSubscribed());
    // The repeated unsubscribe writes no line, as the count of one below confirms.
    handle.unsubscribe();  // second one does nothing
  }
  EXPECT_EQ(logs.count("trace|[IMU] [Subscriber SimTime] Unsubscribing."), 1u);
}

TEST_F(SubscriberHandles, NeverSubscribedHandleLogsNothingAndTouchesNoSlot) {
  Subscriber<long long> other(context, &node, TopicKey::SimTime);
  other.subscribeSync([](const Time&) {});
  testing::LogCapture logs;
  { Subscriber<long long> idle(context, &node, TopicKey::SimTime); }
  EXPECT_TRUE(logs.lines().empty());
  EXPECT_TRUE(context.topicRegistry->getTopic<long long>(TopicKey::SimTime)->snapshot()[0]->active.load());
}

TEST_F(SubscriberHandles, DestroyedHandleStopsDeliveryAndFreesItsSlot) {
  int calls = 0;
  {
    Subscriber<long long> handle(context, &node, TopicKey::SimTime);
    handle.subscribeSync([&](const Time&) { ++calls; });
    publisher.publish(Time(1));
  }
  // The handle is gone, so this second publish reaches no callback and calls stays at 1.
  publisher.publish(Time(2));
  EXPECT_EQ(calls, 1);
  Subscriber<long long> next(context, &node, TopicKey::SimTime);
  next.subscribeSync([](const Time&) {});
  EXPECT_EQ(next.slotIndex(), 0u);
}

TEST_F(SubscriberHandles, ResubscribeOnTheSameHandleTakesTheFirstFreeSlot) {
  Subscriber<long long> a(context, &node, TopicKey::SimTime);
  Subscriber<long long> b(context, &node, TopicKey::SimTime);
  std::vector<std::string> got;
  a.subscribeSync([&](const Time&) { got.push_back("a"); });
  b.subscribeSync([&](const Time&) { got.push_back("b1"); });
  // Both slots are now free, so b takes slot 0, the first free one, instead of its old slot 1; a's
  // callback no longer runs.
  b.unsubscribe();
  a.unsubscribe();
  b.subscribeSync([&](const Time&) { got.push_back("b2"); });
  EXPECT_EQ(b.slotIndex(), 0u);
  publisher.publish(Time(0));
  EXPECT_EQ(got, std::vector<std::string>{"b2"});
}

TEST_F(SubscriberHandles, SubscribingAnActiveHandleAgainReplacesItsSubscription) {
  Subscriber<long long> handle(context, &node, TopicKey::SimTime);
  std::vector<std::string> got;
  handle.subscribeSync([&](const Time&) { got.push_back("first"); });
  // Subscribing an already active handle replaces its callback, so only "second" is recorded, and
  // a single unsubscribe silences it.
  handle.subscribeSync([&](const Time&) { got.push_back("second"); });
  publisher.publish(Time(0));
  EXPECT_EQ(got, std::vector<std::string>{"second"});
  handle.unsubscribe();
  publisher.publish(Time(0));
  EXPECT_EQ(got, std::vector<std::string>{"second"});
}

TEST_F(SubscriberHandles, EmptyCallbackRaisesBadFunctionCallOnPublish) {
  Subscriber<long long> handle(context, &node, TopicKey::SimTime);
  // The empty callback is accepted when subscribing; the failure appears only when publish calls
  // it synchronously.
  handle.subscribeSync(nullptr);
  EXPECT_THROW(publisher.publish(Time(0)), std::bad_function_call);
}

}  // namespace
}  // namespace aerovant
