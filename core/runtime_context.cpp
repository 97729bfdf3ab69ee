/*
 * Holds the runtime's paths and topic registry, and owns the life of the global thread pool kept
 * in a PoolSlot. The pool is created once through InitializeThreadPool, reached through
 * getThreadPool, and stopped by shutdownThreadPool or, at the latest, by the destructor. Failures
 * on background threads come in through onException and onUnknownException, which only raise
 * shutdownRequested and log.
 */
#include "core/runtime_context.hpp"

#include <utility>

#include <spdlog/spdlog.h>

#include "core/exceptions.hpp"
#include "core/logging.hpp"

namespace aerovant {

// Members initialize in declaration order, so the folders are built from rootPath after root has
// been moved into it, e.g. root "/w" gives "/w/logs".
RuntimeContext::RuntimeContext(std::filesystem::path root)
    : rootPath(std::move(root)),
      logsPath(rootPath / "logs"),
      runsPath(rootPath / "runs"),
      missionsPath(rootPath / "missions"),
      topicRegistry(std::make_unique<TopicRegistry>()) {}

RuntimeContext::~RuntimeContext() {
  spdlog::debug("[Context] Context destructor called");
  // take() empties the slot before stop(), so nothing finds the pool through the context while it
  // stops.
  if (auto pool = threadPool.take()) {
    spdlog::debug("[Context] Shutting down thread pool on destructor");
    pool->stop();
  }
  logging::dropRuntimeLogging();
}

void RuntimeContext::setupLogging() { logging::setupRuntimeLogging(logsPath); }

concurrency::PoolSlot& RuntimeContext::getThreadPool() {
  if (!threadPool) {
    throw exceptions::InitializationException(
        "Thread pool is not initialized. Call Context::InitializeThreadPool first.");
  }
  return threadPool;
}

// The base has no configuration and returns 0; derived contexts override it.
std::uint64_t RuntimeContext::poolThreadCount() const { return 0; }

void RuntimeContext::InitializeThreadPool(std::uint64_t capacity, std::string_view name) {
  if (threadPool) {
    throw exceptions::InitializationException("Thread pool is already initialized.");
  }
  // Checking here throws before poolThreadCount() is asked.
  InitializeThreadPool(poolThreadCount(), capacity, name);
}

void RuntimeContext::InitializeThreadPool(std::uint64_t threads, std::uint64_t capacity, std::string_view name) {
  if (threadPool) {
    throw exceptions::InitializationException("Thread pool is already initialized.");
  }
  threadPool.set(std::make_shared<concurrency::ThreadPool>(*this, threads, capacity, name));
  spdlog::info("[Context] Thread pool initialized with {} threads and queue capacity of {}.", threads, capacity);
}

void RuntimeContext::shutdownThreadPool() {
  if (auto pool = threadPool.get()) {
    // Stop first, so a pooled publish racing with the shutdown finds a stopping pool, then empty the slot.
    pool->stop();
    threadPool.take();
    // A publisher may still hold the pool for a moment; it is destroyed with the last reference.
  }
  spdlog::debug("[Context] Thread pool joined, Context shutdown complete.");
}

void RuntimeContext::onException(const std::exception& exception) noexcept {
  // The flag is set before logging, so shutdown is requested even when logging fails.
  shutdownRequested.store(true);
  try {
    spdlog::critical("{}Application shutdown due to exception: {}{}", logging::kRed, exception.what(),
                     logging::kReset);
  } catch (...) {
    // Reporting must never end the thread that hands over.
  }
}

void RuntimeContext::onUnknownException() noexcept {
  shutdownRequested.store(true);
  try {
    spdlog::critical("{}Application shutdown due to unknown exception.{}", logging::kRed, logging::kReset);
  } catch (...) {
  }
}

}  // namespace aerovant
