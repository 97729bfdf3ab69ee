#pragma once

#include <string>

#include <spdlog/spdlog.h>

#include "core/logging.hpp"
#include "core/message.hpp"
#include "core/node.hpp"
#include "core/runtime_context.hpp"
#include "core/topic.hpp"
#include "core/topic_key.hpp"

namespace aerovant {

// A node's handle for publishing on one topic.
template <typename T>
class Publisher {
 public:
  Publisher(RuntimeContext& context, const Node* owner, TopicKey key)
      : topic_(context.topicRegistry->template getTopic<T>(key)), owner_(owner), topicName_(toString(key)) {}

  // Runs every active slot's filter and then its callback on the calling thread, in slot
  // order. An exception from a filter or callback ends the delivery and propagates.
  void publish(const Message<T>& message) const {
    // One level check serves the whole delivery: while trace is off a publish builds
    // no log text and makes no call into the logging library.
    const bool trace = logging::traceEnabled();
    if (trace) {
      spdlog::trace("[{}] [Publisher {}] Publishing message id {}", owner_->name(), topicName_, message.id);
    }
    for (const auto& slot : topic_->snapshot()) {
      const Subscription<Message<T>>& subscription = *slot;
      if (!subscription.active.load(std::memory_order_acquire)) {
        continue;
      }
      if (subscription.filter && !subscription.filter(message)) {
        continue;
      }
      if (trace && subscription.label.owner != nullptr) {
        spdlog::trace("[{}] [Subscriber {}] Received message id {}", *subscription.label.owner,
                      *subscription.label.topic, message.id);
      }
      subscription.callback(message);
    }
  }

  const std::string& topicName() const noexcept { return topicName_; }
  Topic<Message<T>>* topic() const noexcept { return topic_; }

 private:
  Topic<Message<T>>* topic_;
  const Node* owner_;
  std::string topicName_;
};

}  // namespace aerovant
