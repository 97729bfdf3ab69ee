#pragma once

#include <string>

#include <spdlog/spdlog.h>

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
    spdlog::trace("[{}] [Publisher {}] Publishing message id {}", owner_->name(), topicName_, message.id);
    const auto& slots = topic_->snapshot();
    for (const auto& slot : slots) {
      const Subscription<Message<T>>& subscription = *slot;
      if (!subscription.active.load(std::memory_order_acquire)) {
        continue;
      }
      if (subscription.filter && !subscription.filter(message)) {
        continue;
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
