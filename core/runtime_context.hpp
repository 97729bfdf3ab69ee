#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/thread_pool.hpp"
#include "core/topic_registry.hpp"

namespace aerovant {

// The part of the process-wide context that the core runtime needs: working-root
// paths, topics, the global pool slot, the shutdown flag and the logging set-up.
// The full Context (configuration and catalogues) derives from it.
class RuntimeContext {
 public:
  // Takes over the canonical root; derives the folders. Touches no file.
  explicit RuntimeContext(std::filesystem::path root);
  // Logs "[Context] Context destructor called", stops a remaining pool and drops
  // the "multi_sink" logger (the default logger stays usable afterwards).
  virtual ~RuntimeContext();

  RuntimeContext(const RuntimeContext&) = delete;
  RuntimeContext& operator=(const RuntimeContext&) = delete;
  RuntimeContext(RuntimeContext&&) = delete;
  RuntimeContext& operator=(RuntimeContext&&) = delete;

  // Sets up the "multi_sink" file logger on logsPath / "runtime.log".
  void setupLogging();

  // The pool slot; throws exceptions::InitializationException when it holds no pool.
  concurrency::PoolSlot& getThreadPool();
  // Creates the global pool with poolThreadCount() workers; throws
  // exceptions::InitializationException when one exists already.
  void InitializeThreadPool(std::uint64_t capacity, std::string_view name);
  // Same with an explicit worker count (0: hardware concurrency).
  void InitializeThreadPool(std::uint64_t threads, std::uint64_t capacity, std::string_view name);
  // Stops and destroys the pool if there is one.
  void shutdownThreadPool();

  // Hand-over of a failure caught on a background thread: sets shutdownRequested and logs it.
  void onException(const std::exception& exception) noexcept;
  void onUnknownException() noexcept;

  const std::filesystem::path rootPath;
  const std::filesystem::path logsPath;
  const std::filesystem::path runsPath;
  const std::filesystem::path missionsPath;
  const std::unique_ptr<TopicRegistry> topicRegistry;
  concurrency::PoolSlot threadPool;
  std::atomic<bool> shutdownRequested{false};

 protected:
  // Worker count of the global pool; the full Context reads it from its configuration.
  virtual std::uint64_t poolThreadCount() const;
};

}  // namespace aerovant
