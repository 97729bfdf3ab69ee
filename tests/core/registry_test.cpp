/*
 * Tests that the TopicRegistry hands out one topic per key and message type, and that asking for a
 * key with another type throws without disturbing the stored topic. They also check that Publisher
 * and Subscriber handles built on the same context and key reach that one topic. Topics outlive
 * the nodes and handles that used them, so slots freed by destroyed subscribers are taken again by
 * later ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/publisher.hpp"
#include "core/sim_report.hpp"
#include "core/subscriber.hpp"
#include "core/topic_registry.hpp"
#include "test_nodes.hpp"

namespace aerovant {
namespace {

TEST(TopicRegistry, SameKeyAndTypeGiveTheSameTopic) {
  TopicRegistry registry;
  auto* first = registry.getTopic<long long>(TopicKey::SimTime);
  auto* second = registry.getTopic<long long>(TopicKey::SimTime);
  EXPECT_EQ(first, second);
  // A different key gives a distinct topic even when the message type is the same.
  EXPECT_NE(static_cast<void*>(first), static_cast<void*>(registry.getTopic<long long>(TopicKey::Int)));
}

TEST(TopicRegistry, TypeMismatchNamesKeyAndBothTypesAndLeavesTopicAlone) {
  TopicRegistry registry;
  auto* topic = registry.getTopic<long long>(TopicKey::SimTime);
  topic->subscribe([](const Message<long long>&) {}, {});
  try {
    // The SimTime key already holds long long messages, so asking for it with another message type
    // throws. The expected text names the key, then the attempted type, then the stored type, each
    // spelled as the implementation renders type names.
    registry.getTopic<SimReportCmd>(TopicKey::SimTime);
    FAIL() << "mismatch not raised";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "Configuration error: Topic type mismatch for key: SimTime. Attempted type: "
              "N8aerovant7MessageINS_12SimReportCmdEEE, Stored type: N8aerovant7MessageIxEE");
  }
  // The failed request leaves the first topic registered, with its one subscription still in
  // place.
  EXPECT_EQ(registry.getTopic<long long>(TopicKey::SimTime), topic);
  EXPECT_EQ(topic->snapshot().size(), 1u);
}

TEST(TopicRegistry, HandlesOnTheSameKeyMeet) {
  RuntimeContext context(testing::unusedRoot());
  testing::PlainNode node(context);
  Publisher<long long> publisher(context, &node, TopicKey::SimTime);
  Subscriber<long long> subscriber(context, &node, TopicKey::SimTime);
  long long received = -1;
  subscriber.subscribeSync([&](const Message<long long>& m) { received = m.get(); });
  publisher.publish(Message<long long>(1234));
  EXPECT_EQ(received, 1234);
}

TEST(TopicRegistry, NextRunMeetsTheSameTopicsAndSlots) {
  RuntimeContext context(testing::unusedRoot());
  Topic<Message<long long>>* firstRunTopic = nullptr;
  {
    testing::PlainNode node(context);
    Subscriber<long long> a(context, &node, TopicKey::SimTime);
    Subscriber<long long> b(context, &node, TopicKey::SimTime);
    a.subscribeSync([](const Message<long long>&) {});
    b.subscribeSync([](const Message<long long>&) {});
    // Read while a and b still hold their slots, so the pointer can be compared after both are
    // destroyed.
    firstRunTopic = context.topicRegistry->getTopic<long long>(TopicKey::SimTime);
  }
  testing::PlainNode node(context);
  Subscriber<long long> c(context, &node, TopicKey::SimTime);
  c.subscribeSync([](const Message<long long>&) {});
  // The topic is the same object as in the first run because the registry belongs to the context,
  // not to nodes or handles. c gets slot 0 because a and b freed theirs, while the slot list keeps
  // its two entries.
  EXPECT_EQ(context.topicRegistry->getTopic<long long>(TopicKey::SimTime), firstRunTopic);
  EXPECT_EQ(c.slotIndex(), 0u);
  EXPECT_EQ(firstRunTopic->snapshot().size(), 2u);
}

TEST(TopicRegistry, HandleConstructionFailsOnMismatch) {
  RuntimeContext context(testing::unusedRoot());
  testing::PlainNode node(context);
  Publisher<long long> publisher(context, &node, TopicKey::DroneState);
  // The long long publisher fixed the type of DroneState, so handles of any other type throw while
  // being constructed.
  EXPECT_THROW((Subscriber<int>(context, &node, TopicKey::DroneState)), exceptions::ConfigurationException);
  EXPECT_THROW((Publisher<int>(context, &node, TopicKey::DroneState)), exceptions::ConfigurationException);
}

}  // namespace
}  // namespace aerovant
