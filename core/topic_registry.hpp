#pragma once

#include <memory>
#include <typeinfo>
#include <unordered_map>

#include <fmt/format.h>

#include "core/base_topic.hpp"
#include "core/exceptions.hpp"
#include "core/message.hpp"
#include "core/topic.hpp"
#include "core/topic_key.hpp"

namespace aerovant {

// Owns one topic per key, created on first request. Not locked: only
// constructors ask for topics, never on two threads at once.
class TopicRegistry {
 public:
  TopicRegistry() = default;
  TopicRegistry(const TopicRegistry&) = delete;
  TopicRegistry& operator=(const TopicRegistry&) = delete;

  // Throws exceptions::ConfigurationException when the key's topic carries another payload type.
  template <typename T>
  Topic<Message<T>>* getTopic(TopicKey key) {
    auto found = topics_.find(key);
    if (found != topics_.end()) {
      if (found->second->type() != typeid(Message<T>)) {
        throw exceptions::ConfigurationException(
            fmt::format("Topic type mismatch for key: {}. Attempted type: {}, Stored type: {}", toString(key),
                        typeid(Message<T>).name(), found->second->type().name()));
      }
      return static_cast<Topic<Message<T>>*>(found->second.get());
    }
    auto topic = std::make_unique<Topic<Message<T>>>();
    auto* raw = topic.get();
    topics_.emplace(key, std::move(topic));
    return raw;
  }

 private:
  std::unordered_map<TopicKey, std::unique_ptr<BaseTopic>> topics_;
};

}  // namespace aerovant
