#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/base_topic.hpp"

namespace aerovant {

// Owner and topic names of a synchronous slot, for the publisher's "Received message
// id" trace line. Null in a slot whose callback hands the message on to the pool: the
// line is written where the node's callback then runs.
struct DeliveryLabel {
  const std::string* owner{nullptr};
  const std::string* topic{nullptr};
};

// One slot of a topic. Its callables never change once the slot is visible to
// publishers; only the active flag is written in place.
template <typename M>
struct Subscription {
  using Callback = std::function<void(const M&)>;
  using Filter = std::function<bool(const M&)>;

  Subscription(Callback cb, Filter f, DeliveryLabel l = {})
      : callback(std::move(cb)), filter(std::move(f)), label(l) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  Callback callback;
  Filter filter;  // empty accepts every message
  DeliveryLabel label;
  std::atomic<bool> active{true};
};

// Meeting point of the publishers and subscribers of one key.
//
// Publishers read the slot vector through one atomic pointer load and take no
// lock. Subscribing builds a new vector and swaps it in; reusing an inactive
// slot also goes through a new vector with a fresh slot object, so a publisher
// still working on an older vector keeps calling callables that stay alive.
// Every vector is kept until the topic dies, which is what lets publishers use
// a plain pointer as their snapshot. Subscribe and deactivate are serialised
// per topic, so two subscribes never take the same slot and an unsubscribe is
// never undone by a concurrent copy.
template <typename M>
class Topic final : public BaseTopic {
 public:
  using Message = M;
  using Callback = typename Subscription<M>::Callback;
  using Filter = typename Subscription<M>::Filter;
  using Slots = std::vector<std::shared_ptr<Subscription<M>>>;

  Topic() {
    versions_.push_back(std::make_unique<const Slots>());
    current_.store(versions_.back().get(), std::memory_order_release);
  }

  const std::type_info& type() const noexcept override { return typeid(M); }

  // The current slot vector; it stays valid for the topic's whole life.
  const Slots& snapshot() const noexcept { return *current_.load(std::memory_order_acquire); }

  // Takes the lowest inactive slot, or appends one; returns its index, which never changes.
  std::uint64_t subscribe(Callback callback, Filter filter, DeliveryLabel label = {}) {
    std::lock_guard lock(writeMutex_);
    const Slots& current = *current_.load(std::memory_order_acquire);
    auto next = std::make_unique<Slots>(current);
    auto slot = std::make_shared<Subscription<M>>(std::move(callback), std::move(filter), label);
    std::uint64_t index = current.size();
    for (std::uint64_t i = 0; i < current.size(); ++i) {
      if (!current[i]->active.load(std::memory_order_acquire)) {
        index = i;
        break;
      }
    }
    if (index < next->size()) {
      (*next)[index] = std::move(slot);
    } else {
      next->push_back(std::move(slot));
    }
    versions_.push_back(std::move(next));
    current_.store(versions_.back().get(), std::memory_order_release);
    return index;
  }

  // Clears the active flag of one slot; publishers skip it from then on.
  void deactivate(std::uint64_t index) {
    std::lock_guard lock(writeMutex_);
    const Slots& current = *current_.load(std::memory_order_acquire);
    if (index < current.size()) {
      current[index]->active.store(false, std::memory_order_release);
    }
  }

 private:
  std::atomic<const Slots*> current_{nullptr};
  std::mutex writeMutex_;
  std::vector<std::unique_ptr<const Slots>> versions_;
};

}  // namespace aerovant
