#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "core/log_capture.hpp"
#include "core/temp_root.hpp"
#include "core/message.hpp"
#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/sim_report.hpp"
#include "core/subscriber.hpp"
#include "msg/node_request.hpp"
#include "sim/drone_simulator.hpp"

namespace aerovant::simtest {

// A fresh working root below the temporary directory, removed with its content.
class TempRoot : public testing::TempRoot {
 public:
  TempRoot() : testing::TempRoot("aerovant-sim") {}
};

// Collects "level|text" lines of the default logger while alive (debug and above by default).
class LogCapture : public testing::LogCapture {
 public:
  explicit LogCapture(spdlog::level::level_enum level = spdlog::level::debug) : testing::LogCapture(level) {}
};

// What the probes of one run saw, shared with the test body.
struct RunLog {
  std::mutex mutex;
  std::vector<long long> simTimes;           // every SimTime the probe received
  std::vector<std::thread::id> simTimeThreads;
  std::vector<std::string> destroyed;        // node names in destruction order
  std::atomic<long long> lastSimTime{-1};
  std::atomic<int> ticks{0};

  std::vector<long long> times() {
    std::lock_guard lock(mutex);
    return simTimes;
  }
};

// A clock-driven test node: records every SimTime and runs an optional action
// on each tick (on the thread that delivers it).
class ProbeNode : public Node {
 public:
  using Action = std::function<void(long long simTimeUs, ProbeNode& self)>;

  ProbeNode(Context& context, NodeType type, RunLog& log, Action action = {}, bool synchronous = true,
            bool reports = false)
      : Node(context, type),
        log_(log),
        action_(std::move(action)),
        reports_(reports),
        simTime_(context, this, TopicKey::SimTime),
        request_(context, this, TopicKey::NodeRequest) {
    simTime_.subscribe([this](const Message<long long>& m) { onTick(m.get()); }, {}, synchronous);
  }
  ~ProbeNode() override {
    std::lock_guard lock(log_.mutex);
    log_.destroyed.push_back(std::string(toString(type())));
  }

  void requestStop(sim::NodeRequest value = sim::NodeRequest::Stop) {
    request_.publish(Message<sim::NodeRequest>(value));
  }

  void summarize() override {
    if (!reports_) {
      Node::summarize();
      return;
    }
    auto reportable = std::make_shared<SimReportable>();
    reportable->document = {{"module", name()}, {"ticks", log_.ticks.load()}};
    reportPublisher().publish(Message<SimReportCmd>(SimReportCmd{SimReportCmd::kReport, type(), reportable}));
  }

 private:
  void onTick(long long t) {
    {
      std::lock_guard lock(log_.mutex);
      log_.simTimes.push_back(t);
      log_.simTimeThreads.push_back(std::this_thread::get_id());
    }
    log_.lastSimTime.store(t);
    log_.ticks.fetch_add(1);
    if (action_) action_(t, *this);
  }

  RunLog& log_;
  Action action_;
  bool reports_;
  Subscriber<long long> simTime_;
  Publisher<sim::NodeRequest> request_;
};

// Waits up to the timeout for the predicate; true when it held.
inline bool waitFor(const std::function<bool()>& predicate,
                    std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return predicate();
}

// Stops a run that a broken test would otherwise keep going forever.
class Watchdog {
 public:
  Watchdog(sim::DroneSimulator& simulator, std::chrono::milliseconds limit = std::chrono::milliseconds(10000))
      : thread_([this, &simulator, limit] {
          std::unique_lock lock(mutex_);
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
            fired_ = true;
            simulator.stop(1);
          }
        }) {}
  ~Watchdog() { finish(); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // True when the run had to be stopped by the watchdog.
  bool finish() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_{false};
  bool fired_{false};
  std::thread thread_;
};

}  // namespace aerovant::simtest
