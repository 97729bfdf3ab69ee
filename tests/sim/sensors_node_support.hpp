/*
 * Test fixtures for the sensor nodes. SensorsContext gives each test its own temporary working
 * directory and Context, plus a Main-type Node that owns every publisher the helpers create. A
 * test drives the sensors by feeding simulated-time ticks, drone states and simulation commands
 * through these helpers. Recorder subscribes synchronously to one topic and keeps each delivered
 * record and its id behind a mutex, so reads from the test thread see a consistent copy.
 * LogCapture attaches a bounded ring-buffer sink to the default spdlog logger while it lives, and
 * restores the logger's level when destroyed.
 */
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include "config/context.hpp"
#include "core/message.hpp"
#include "core/node.hpp"
#include "core/publisher.hpp"
#include "core/subscriber.hpp"
#include "msg/drone_state.hpp"
#include "msg/simulation_command.hpp"

namespace aerovant::sensorstest {

// A fresh working root with a Context, and a stand-in node that publishes what a test feeds.
class SensorsContext : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static counter plus the process id keeps directory names distinct across tests in one
    // run and across test processes running side by side, e.g. aerovant-sensors-<pid>-0, then -1.
    static std::atomic<int> counter{0};
    root_ = std::filesystem::temp_directory_path() /
            ("aerovant-sensors-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(root_);
    context_ = std::make_unique<Context>(root_);
    owner_ = std::make_unique<Node>(*context_, NodeType::Main);
  }
  void TearDown() override {
    // The node is released before the context it references, and both before the directory is
    // removed, which reverses SetUp's order.
    owner_.reset();
    context_.reset();
    std::filesystem::remove_all(root_);
  }

  Context& context() { return *context_; }

  template <typename T>
  void publish(TopicKey key, T record) {
    // A new Publisher is built for each call, always under owner_, so every helper publishes as
    // the same node.
    Publisher<T> publisher(*context_, owner_.get(), key);
    publisher.publish(Message<T>(std::move(record)));
  }

  void tick(long long t) { publish<long long>(TopicKey::SimTime, t); }
  // Publishes times from 'from' up to but excluding 'to', in steps of 'step'; with the default
  // 667, runClock(0, 20000) sends 30 ticks, 0 through 19343.
  void runClock(long long from, long long to, long long step = 667) {
    for (long long t = from; t < to; t += step) {
      tick(t);
    }
  }

  void state(const msg::DroneState& s) { publish(TopicKey::DroneState, s); }

  void command(msg::SensorCmd cmd) {
    msg::SimulationCommand c;
    c.command = std::move(cmd);
    publish(TopicKey::SimCmd, c);
  }

  std::filesystem::path root_;
  std::unique_ptr<Context> context_;
  std::unique_ptr<Node> owner_;
};

// Keeps every record a topic delivers, under its own lock.
template <typename T>
class Recorder {
 public:
  Recorder(Context& context, const Node* owner, TopicKey key) : subscriber_(context, owner, key) {
    subscriber_.subscribeSync([this](const Message<T>& m) {
      std::lock_guard lock(mutex_);
      // Copies the payload and its message id in the same critical section, so records_ and ids_
      // stay index-aligned.
      records_.push_back(m.get());
      ids_.push_back(m.id);
    });
  }
  // Returns a copy, so the caller can iterate while the subscriber keeps appending.
  std::vector<T> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  std::vector<std::uint64_t> ids() const {
    std::lock_guard lock(mutex_);
    return ids_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return records_.size();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
    ids_.clear();
  }

 private:
  Subscriber<T> subscriber_;
  mutable std::mutex mutex_;
  std::vector<T> records_;
  std::vector<std::uint64_t> ids_;
};

// Captures the default logger's lines at info level and above while it lives.
class LogCapture {
 public:
  // The ring buffer keeps only the last 256 formatted lines; older ones drop out, so contains()
  // sees recent output only.
  LogCapture() : sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)) {
    logger_ = spdlog::default_logger();
    previousLevel_ = logger_->level();
    // The pattern gives lines such as "warning [Magnetometer] ...", which the tests match on.
    sink_->set_pattern("%l %v");
    sink_->set_level(spdlog::level::info);
    logger_->sinks().push_back(sink_);
    // The logger's own level is set to info as well, so info lines reach the sink; the destructor
    // restores the earlier level.
    logger_->set_level(spdlog::level::info);
  }
  ~LogCapture() {
    auto& sinks = logger_->sinks();
    // Removes only this capture's sink and leaves any other sinks in place.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    logger_->set_level(previousLevel_);
  }
  std::vector<std::string> lines() const { return sink_->last_formatted(); }
  bool contains(const std::string& text) const {
    for (const auto& line : lines()) {
      if (line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  std::shared_ptr<spdlog::logger> logger_;
  spdlog::level::level_enum previousLevel_;
};

}  // namespace aerovant::sensorstest
