#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
//
// Publishers push from inside their locked steps, and pooled callbacks take those
// same locks, so a push must not wait for room that may never come. A task that
// finds the ring full goes to an overflow list, the ring's tail, which is moved into
// the ring as cells free up; it never runs on the pushing thread. A worker sends it
// there at once. Any other thread first waits for room as long as the workers keep
// taking tasks, which holds a fast publisher back to the pool's pace; only when no
// worker has taken a task for stallBeforeOverflow (they may be waiting for a lock the
// pusher holds) does its task go to the list too. Tasks are taken in push order
// across ring and overflow alike.
class alignas(64) ThreadPool {
 public:
  using Task = concurrency::Task;

  static constexpr std::chrono::nanoseconds kIdleBeforeSleep = std::chrono::seconds(10);
  static constexpr std::chrono::nanoseconds kStallBeforeOverflow = std::chrono::milliseconds(5);

  // threads 0 means the hardware concurrency; capacity is rounded up to a power of two.
  // idleBeforeSleep is how long idle workers poll after the last push before they sleep.
  ThreadPool(RuntimeContext& context, std::uint64_t threads, std::uint64_t capacity, std::string_view name,
             std::chrono::nanoseconds idleBeforeSleep = kIdleBeforeSleep,
             std::chrono::nanoseconds stallBeforeOverflow = kStallBeforeOverflow);
  ~ThreadPool();

  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // A full ring, or older tasks still in the overflow list, send the task to the overflow
  // list: at once from a worker, from another thread once the workers have stalled. Once
  // the pool is stopping a task that finds the ring full is dropped.
  void push(Task task);
  // Sets the stop flag, wakes sleepers and joins every worker. Safe to call again.
  void stop();
  // Returns once every task pushed so far, and every task those pushed in turn, has run (or
  // the pool is stopping). A clock waits here so that it never runs ahead of the steps it
  // started. Not for a worker: it would wait for its own task.
  void waitUntilIdle() const noexcept;
  // Tasks pushed and not yet run to their end.
  std::uint64_t unfinished() const noexcept { return unfinished_.load(); }
  // True on a thread that runs this pool's tasks.
  bool onWorkerThread() const noexcept;

  std::uint64_t capacity() const noexcept { return capacity_; }
  const std::string& name() const noexcept { return name_; }
  std::size_t threadCount() const noexcept { return threadCount_; }
  bool stopping() const noexcept { return stopFlag_.load(); }
  // Tasks waiting in the overflow list (not yet moved into the ring).
  std::size_t overflowSize() const noexcept { return overflowSize_.load(); }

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

  // Claims a free cell and moves the task in; false, with the task untouched, when the ring is full.
  bool tryEnqueue(Task& task);
  void notePush();
  // Waits for room while the workers keep taking tasks. True once the task is queued, or
  // dropped by a stopping pool; false, with the task untouched, once they stalled.
  bool waitForRoom(Task& task);
  void appendOverflow(Task task);
  // Moves overflow tasks, oldest first, into the ring while it has room.
  void drainOverflow();
  void drainOverflowLocked();
  void workerLoop();
  void workerBody(RuntimeContext& context);
  // One task pushed is done with (run or dropped); wakes the idle waiters once none is left.
  void countOut() noexcept;
  void wakeIdleWaiters() noexcept;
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
  std::chrono::nanoseconds stallBeforeOverflow_;
  std::size_t threadCount_{0};
  // Take position at which a waiting pusher last gave up; while it has not moved the
  // workers are still stuck, and later pushers do not wait again.
  std::atomic<std::uint64_t> stalledAt_{~std::uint64_t{0}};
  // The rare path: a leaf lock, held only to move tasks between the list and the ring.
  std::mutex overflowMutex_;
  std::deque<Task> overflow_;
  alignas(64) std::atomic<std::size_t> overflowSize_{0};
  // Counted up before a task is queued and down once it has run, so a task's own pushes are
  // counted before it is counted out: zero means nothing pushed so far is left to run.
  alignas(64) std::atomic<std::uint64_t> unfinished_{0};
  // Bumped when the count reaches zero and when the pool stops; waitUntilIdle sleeps on it.
  std::atomic<std::uint32_t> idleEvents_{0};
};

// Marks the calling thread, while it lives, as a clock publishing one tick: every pooled
// delivery made on that thread has run, with all it triggered, before the publish goes on to
// the next slot (see Subscriber). Scopes may nest.
class TickInTurn {
 public:
  TickInTurn() noexcept;
  ~TickInTurn();
  TickInTurn(const TickInTurn&) = delete;
  TickInTurn& operator=(const TickInTurn&) = delete;

  // True on a thread inside such a scope.
  static bool active() noexcept;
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
