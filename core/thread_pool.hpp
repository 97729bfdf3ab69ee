#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/pool_task.hpp"

namespace aerovant {
class RuntimeContext;
}

namespace aerovant::concurrency {

// Fixed set of workers over a bounded lock-free multi-producer multi-consumer
// ring of sequence-numbered cells. A task that throws stops the whole pool and
// is handed to the runtime context.
class alignas(64) ThreadPool {
 public:
  using Task = concurrency::Task;

  static constexpr std::chrono::nanoseconds kIdleBeforeSleep = std::chrono::seconds(10);

  // threads 0 means the hardware concurrency; capacity is rounded up to a power of two.
  // idleBeforeSleep is how long idle workers poll after the last push before they sleep.
  ThreadPool(RuntimeContext& context, std::uint64_t threads, std::uint64_t capacity, std::string_view name,
             std::chrono::nanoseconds idleBeforeSleep = kIdleBeforeSleep);
  ~ThreadPool();

  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Waits (yielding) while the ring is full; once the pool is stopping a task that
  // finds the ring full is dropped.
  void push(Task task);
  // Sets the stop flag, wakes sleepers and joins every worker. Safe to call again.
  void stop();

  std::uint64_t capacity() const noexcept { return capacity_; }
  const std::string& name() const noexcept { return name_; }
  std::size_t threadCount() const noexcept { return threadCount_; }
  bool stopping() const noexcept { return stopFlag_.load(); }

  static std::uint64_t roundCapacity(std::uint64_t requested) noexcept;

 private:
  struct alignas(64) Cell {
    Task task;
    std::atomic<std::uint64_t> sequence{0};
  };
  static_assert(sizeof(Cell) == 64, "a cell fills one cache line");

  // Cell sequences run at twice the position: 2p marks the cell free for position p,
  // 2p + 1 holds the task of position p. With plain p / p + 1 a one-cell ring would
  // read a full cell as free for the next position and overwrite its task.
  static constexpr std::uint64_t freeMark(std::uint64_t pos) noexcept { return pos * 2; }
  static constexpr std::uint64_t readyMark(std::uint64_t pos) noexcept { return pos * 2 + 1; }

  void workerLoop();
  void workerBody(RuntimeContext& context);
  std::int64_t nowNs() const noexcept;

  std::vector<std::thread> workers_;
  std::uint64_t capacity_;
  std::uint64_t mask_;
  alignas(64) std::atomic<std::uint64_t> dequeuePos_{0};
  alignas(64) std::atomic<std::uint64_t> enqueuePos_{0};
  alignas(64) std::unique_ptr<Cell[]> cells_;
  std::atomic<bool> stopFlag_{false};
  std::string name_;
  std::atomic<std::int64_t> lastPushTimeNs_;
  std::condition_variable wakeCondition_;
  std::mutex wakeMutex_;
  std::atomic<bool> sleeping_{false};
  std::chrono::nanoseconds idleBeforeSleep_;
  std::size_t threadCount_{0};
};

// The runtime context's slot for the global pool. Delivery reads it at publish
// time from any thread; the shared ownership keeps a pool alive for a publisher
// that read it just before the pool was shut down.
class PoolSlot {
 public:
  std::shared_ptr<ThreadPool> get() const noexcept { return pool_.load(std::memory_order_acquire); }
  explicit operator bool() const noexcept { return get() != nullptr; }

  void set(std::shared_ptr<ThreadPool> pool) noexcept { pool_.store(std::move(pool), std::memory_order_release); }
  std::shared_ptr<ThreadPool> take() noexcept { return pool_.exchange(nullptr, std::memory_order_acq_rel); }

 private:
  std::atomic<std::shared_ptr<ThreadPool>> pool_;
};

}  // namespace aerovant::concurrency
