#pragma once

#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/runtime_context.hpp"
#include "core/sim_report.hpp"
#include "core/subscriber.hpp"

namespace aerovant::test {

// A runtime context on a scratch root (nothing is written there) with a clock publisher and a
// stand-in node that publishes whatever a test feeds the nodes under test. Shared by the plant
// and the flight-software node tests.
class PlantHarness {
 public:
  PlantHarness()
      : context(std::filesystem::temp_directory_path() / "aerovant-plant-tests"),
        owner(context, NodeType::Main),
        clock(context, &owner, TopicKey::SimTime) {}

  void tick(long long simTimeUs) { clock.publish(Message<long long>(simTimeUs)); }

  // Publishes SimTime from startUs while below endUs, every stepUs.
  void runClock(long long startUs, long long endUs, long long stepUs = 667) {
    for (long long t = startUs; t < endUs; t += stepUs) tick(t);
  }

  template <typename T>
  void publish(TopicKey key, T record) {
    Publisher<T> publisher(context, &owner, key);
    publisher.publish(Message<T>(std::move(record)));
  }

  // Sends the end-of-run request and returns the document of the node type that answers.
  nlohmann::json requestReport(NodeType from) {
    nlohmann::json found;
    Subscriber<SimReportCmd> collector(context, &owner, TopicKey::SimReport);
    collector.subscribeSync([&](const Message<SimReportCmd>& m) {
      if (m.get().kind == SimReportCmd::kReport && m.get().nodeType == from) {
        found = m.get().report->document;
      }
    });
    publish(TopicKey::SimReport, SimReportCmd{});
    return found;
  }

  RuntimeContext context;
  Node owner;
  Publisher<long long> clock;
};

// Keeps every record a topic delivers (synchronously, or from pool workers under its lock).
template <typename T>
class Recorder {
 public:
  Recorder(PlantHarness& harness, TopicKey key) : subscriber_(harness.context, &harness.owner, key) {
    subscriber_.subscribeSync([this](const Message<T>& m) {
      std::lock_guard lock(mutex_);
      records_.push_back(m.get());
    });
  }

  std::vector<T> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return records_.size();
  }
  T last() const {
    std::lock_guard lock(mutex_);
    return records_.back();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }

 private:
  Subscriber<T> subscriber_;
  mutable std::mutex mutex_;
  std::vector<T> records_;
};

}  // namespace aerovant::test
