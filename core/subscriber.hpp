#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <spdlog/spdlog.h>

#include "core/logging.hpp"
#include "core/message.hpp"
#include "core/node.hpp"
#include "core/runtime_context.hpp"
#include "core/thread_pool.hpp"
#include "core/topic.hpp"
#include "core/topic_key.hpp"

namespace aerovant {

// A node's handle on one subscription. Delivery is synchronous (the callback runs on
// the publishing thread) unless the handle was constructed while the context held a
// pool and the subscription is made without the synchronous flag; then each message
// that passes the filter is copied into a task on the global pool, except one published
// on a worker of that pool, which that worker delivers at once. Inside a clock's tick
// (concurrency::TickInTurn) the publish waits until the pool has run the task.
template <typename T>
class Subscriber {
 public:
  using MessageType = Message<T>;
  using Callback = std::function<void(const Message<T>&)>;
  using Filter = std::function<bool(const Message<T>&)>;

  // Throws the registry's exceptions::ConfigurationException on a payload type mismatch.
  Subscriber(RuntimeContext& context, const Node* owner, TopicKey key)
      : topic_(context.topicRegistry->template getTopic<T>(key)), owner_(owner), topicName_(toString(key)) {
    if (context.threadPool) {
      spdlog::debug("[{}] [Subscriber {}] Using global thread pool.", owner_->name(), topicName_);
      poolHolder_ = &context.getThreadPool();
    }
  }

  ~Subscriber() { unsubscribe(); }

  Subscriber(const Subscriber&) = delete;
  Subscriber& operator=(const Subscriber&) = delete;
  Subscriber(Subscriber&&) = delete;
  Subscriber& operator=(Subscriber&&) = delete;

  // Pooled when the handle keeps a pool slot and synchronous is false; otherwise as subscribeSync.
  void subscribe(Callback callback, Filter filter = {}, bool synchronous = false) {
    if (poolHolder_ == nullptr || synchronous) {
      subscribeSync(std::move(callback), std::move(filter));
      return;
    }
    releaseSlot();
    // Queued tasks share the callback and the names, so neither a reuse of the slot, an
    // append that retires the vector, nor the handle's end can free what a task calls.
    auto delivery = std::make_shared<const Delivery>(Delivery{owner_->name(), topicName_, std::move(callback)});
    const concurrency::PoolSlot* holder = poolHolder_;
    auto wrapper = [delivery, holder](const Message<T>& message) {
      const auto pool = holder->get();
      // A pooled step's own publishes run on its worker, there and then, as they would on one
      // thread: the order in which its messages reach their consumers does not depend on how
      // the workers happen to be scheduled. Without a pool (gone after the run) the same.
      if (pool == nullptr || pool->onWorkerThread()) {
        delivery->deliver(message);
        return;
      }
      pool->push([delivery, copy = message] { delivery->deliver(copy); });
      if (concurrency::TickInTurn::active()) {
        pool->waitUntilIdle();  // a clock's tick: this step ends before the next one starts
      }
    };
    slotIndex_ = topic_->subscribe(std::move(wrapper), std::move(filter));
    subscribed_ = true;
  }

  // The node's callback goes into the slot as it is: the publisher writes the
  // "Received message id" line from the slot's label and calls it on its own thread.
  void subscribeSync(Callback callback, Filter filter = {}) {
    releaseSlot();
    spdlog::trace("[{}] [Subscriber {}] Subscribing synchronously.", owner_->name(), topicName_);
    slotIndex_ = topic_->subscribe(std::move(callback), std::move(filter), DeliveryLabel{&owner_->name(), &topicName_});
    subscribed_ = true;
  }

  // Clears the slot's active flag; the slot stays for the next subscription on the topic.
  void unsubscribe() {
    if (!subscribed_) {
      return;
    }
    spdlog::trace("[{}] [Subscriber {}] Unsubscribing.", owner_->name(), topicName_);
    topic_->deactivate(slotIndex_);
    subscribed_ = false;
  }

  bool isSubscribed() const noexcept { return subscribed_; }
  std::uint64_t slotIndex() const noexcept { return slotIndex_; }
  // True when the handle was constructed while the context held a pool.
  bool usesPool() const noexcept { return poolHolder_ != nullptr; }
  const std::string& topicName() const noexcept { return topicName_; }

 private:
  struct Delivery {
    std::string ownerName;
    std::string topicName;
    Callback callback;

    void deliver(const Message<T>& message) const {
      if (logging::traceEnabled()) {
        spdlog::trace("[{}] [Subscriber {}] Received message id {}", ownerName, topicName, message.id);
      }
      callback(message);
    }
  };

  // A second subscribe on a subscribed handle would otherwise leave its first slot active for good.
  void releaseSlot() {
    if (subscribed_) {
      unsubscribe();
    }
  }

  Topic<Message<T>>* topic_;
  std::uint64_t slotIndex_{0};
  bool subscribed_{false};
  const Node* owner_;
  std::string topicName_;
  const concurrency::PoolSlot* poolHolder_{nullptr};
};

}  // namespace aerovant
