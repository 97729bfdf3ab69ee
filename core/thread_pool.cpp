#include "core/thread_pool.hpp"

#include <time.h>

#include <exception>

#include <spdlog/spdlog.h>

#include "core/runtime_context.hpp"

namespace aerovant::concurrency {
namespace {
// The pool whose worker runs on this thread, if any.
thread_local const ThreadPool* currentWorkerPool = nullptr;
// Depth of the TickInTurn scopes open on this thread.
thread_local int tickInTurnDepth = 0;
constexpr int kIdleYields = 16;
}  // namespace

TickInTurn::TickInTurn() noexcept { ++tickInTurnDepth; }
TickInTurn::~TickInTurn() { --tickInTurnDepth; }
bool TickInTurn::active() noexcept { return tickInTurnDepth > 0; }

std::uint64_t ThreadPool::roundCapacity(std::uint64_t requested) noexcept {
  std::uint64_t capacity = 1;
  while (capacity < requested) {
    capacity <<= 1;
  }
  return capacity;
}

ThreadPool::ThreadPool(RuntimeContext& context, std::uint64_t threads, std::uint64_t capacity, std::string_view name,
                       std::chrono::nanoseconds idleBeforeSleep, std::chrono::nanoseconds stallBeforeOverflow)
    : capacity_(roundCapacity(capacity)),
      mask_(capacity_ - 1),
      cells_(std::make_unique<Cell[]>(capacity_)),
      name_(name),
      lastPushTimeNs_(0),
      idleBeforeSleep_(idleBeforeSleep),
      stallBeforeOverflow_(stallBeforeOverflow) {
  for (std::uint64_t i = 0; i < capacity_; ++i) {
    cells_[i].sequence.store(freeMark(i), std::memory_order_relaxed);
  }
  lastPushTimeNs_.store(nowNs());
  if (threads == 0) {
    threads = std::max(1u, std::thread::hardware_concurrency());
  }
  threadCount_ = threads;
  workers_.reserve(threads);
  try {
    for (std::uint64_t i = 0; i < threads; ++i) {
      spdlog::trace("[{}] Starting thread {}", name_, i);
      workers_.emplace_back([this, &context] { workerBody(context); });
    }
  } catch (...) {
    stop();
    throw;
  }
}

ThreadPool::~ThreadPool() {
  stop();
  // Tasks still queued, in the ring or the overflow list, are destroyed unrun with them.
}

// The idle timer only needs to tell seconds apart, so it reads the monotonic clock at
// tick resolution, which costs a push a few nanoseconds instead of a full clock read.
std::int64_t ThreadPool::nowNs() const noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void ThreadPool::push(Task task) {
  unfinished_.fetch_add(1);
  const bool stopping = stopFlag_.load();
  // While older tasks wait in the overflow list a new one queues behind them.
  if ((stopping || overflowSize_.load() == 0) && tryEnqueue(task)) {
    notePush();
    return;
  }
  if (stopping) {
    countOut();
    return;  // ring full while stopping: the task is dropped
  }
  // A worker never waits: every worker may be pushing at once, and none would make room.
  // Running the task here instead would run foreign code under the publisher's lock.
  if (currentWorkerPool != this && waitForRoom(task)) {
    return;
  }
  appendOverflow(std::move(task));
}

bool ThreadPool::waitForRoom(Task& task) {
  std::uint64_t seen = dequeuePos_.load(std::memory_order_relaxed);
  auto since = std::chrono::steady_clock::now();
  for (;;) {
    if (stalledAt_.load() == seen) {
      return false;
    }
    std::this_thread::yield();
    const bool stopping = stopFlag_.load();
    if (!stopping) {
      drainOverflow();
    }
    if ((stopping || overflowSize_.load() == 0) && tryEnqueue(task)) {
      notePush();
      return true;
    }
    if (stopping) {
      countOut();
      return true;  // dropped
    }
    const std::uint64_t taken = dequeuePos_.load(std::memory_order_relaxed);
    const auto now = std::chrono::steady_clock::now();
    if (taken != seen) {
      seen = taken;
      since = now;
    } else if (now - since >= stallBeforeOverflow_) {
      // No worker took anything for a while: they may be waiting for a lock this thread holds.
      stalledAt_.store(taken);
      return false;
    }
  }
}

bool ThreadPool::tryEnqueue(Task& task) {
  std::uint64_t pos = enqueuePos_.load(std::memory_order_relaxed);
  for (;;) {
    Cell& cell = cells_[pos & mask_];
    const std::uint64_t seq = cell.sequence.load(std::memory_order_acquire);
    if (seq == freeMark(pos)) {
      if (enqueuePos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
        cell.task = std::move(task);
        cell.sequence.store(readyMark(pos), std::memory_order_release);
        return true;
      }
    } else if (seq < freeMark(pos)) {
      return false;  // the cell still holds the task of the previous lap
    } else {
      pos = enqueuePos_.load(std::memory_order_relaxed);
    }
  }
}

void ThreadPool::notePush() {
  // Written only when the tick changed, so producers do not keep stealing the line
  // that idle workers read.
  const std::int64_t now = nowNs();
  if (lastPushTimeNs_.load(std::memory_order_relaxed) != now) {
    lastPushTimeNs_.store(now);
  }
  if (sleeping_.load()) {
    spdlog::trace("Notified sleeping thread pool {}", name_);
    sleeping_.store(false);
    wakeCondition_.notify_all();
  }
}

void ThreadPool::appendOverflow(Task task) {
  {
    std::lock_guard lock(overflowMutex_);
    overflow_.push_back(std::move(task));
    overflowSize_.fetch_add(1);
    drainOverflowLocked();
  }
  notePush();
}

void ThreadPool::drainOverflow() {
  if (overflowSize_.load() == 0) {
    return;
  }
  std::size_t before = 0;
  std::size_t after = 0;
  {
    std::lock_guard lock(overflowMutex_);
    before = overflow_.size();
    drainOverflowLocked();
    after = overflow_.size();
  }
  if (after != before) {
    notePush();
  }
}

void ThreadPool::drainOverflowLocked() {
  // The count drops only once the task stands in the ring, so a pusher that reads zero
  // is sure its own earlier overflow tasks hold earlier positions.
  while (!overflow_.empty() && tryEnqueue(overflow_.front())) {
    overflow_.pop_front();  // an emptied task: nothing of the caller's runs here
    overflowSize_.fetch_sub(1);
  }
}

void ThreadPool::workerLoop() {
  for (;;) {
    if (stopFlag_.load()) {
      return;
    }
    std::uint64_t pos = dequeuePos_.load(std::memory_order_relaxed);
    bool took = false;
    for (;;) {
      Cell& cell = cells_[pos & mask_];
      const std::uint64_t seq = cell.sequence.load(std::memory_order_acquire);
      if (seq == readyMark(pos)) {
        if (dequeuePos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          Task task = std::move(cell.task);
          cell.task = nullptr;
          cell.sequence.store(freeMark(pos + capacity_), std::memory_order_release);
          // The freed cell goes to the oldest overflow task before this one runs for long.
          if (overflowSize_.load(std::memory_order_relaxed) != 0) {
            drainOverflow();
          }
          task();
          task = nullptr;  // the message copy goes before the task is counted out
          countOut();
          took = true;
          break;
        }
        continue;  // pos now holds the position another worker left us
      }
      if (seq > readyMark(pos)) {
        pos = dequeuePos_.load(std::memory_order_relaxed);
        continue;
      }
      break;  // nothing to take
    }
    if (took) {
      continue;
    }
    if (overflowSize_.load() != 0) {
      drainOverflow();
      std::this_thread::yield();
      continue;
    }
    if (nowNs() - lastPushTimeNs_.load() <= idleBeforeSleep_.count()) {
      std::this_thread::yield();
      continue;
    }
    spdlog::trace("[{}] worker is going to sleep due to inactivity.", name_);
    sleeping_.store(true);
    {
      std::unique_lock lock(wakeMutex_);
      const auto deadline = std::chrono::steady_clock::now() + idleBeforeSleep_;
      wakeCondition_.wait_until(lock, deadline, [this] {
        return !sleeping_.load() ||
               enqueuePos_.load(std::memory_order_relaxed) != dequeuePos_.load(std::memory_order_relaxed) ||
               overflowSize_.load() != 0 || stopFlag_.load();
      });
      spdlog::trace("[{}] worker woke up.", name_);
    }
    std::this_thread::yield();
  }
}

void ThreadPool::waitUntilIdle() const noexcept {
  // A step takes microseconds: the waiter yields a few times, then sleeps until the last task
  // is counted out or the pool stops. A waiter spinning all along would keep a processor from
  // the workers on a busy machine, and under a thread sanitizer slow them many times over.
  for (int round = 0; round < kIdleYields; ++round) {
    if (unfinished_.load() == 0 || stopFlag_.load()) return;
    std::this_thread::yield();
  }
  for (;;) {
    // Read before the test: a change after it is seen by the wait, which then returns at once.
    const std::uint32_t seen = idleEvents_.load();
    if (unfinished_.load() == 0 || stopFlag_.load()) return;
    idleEvents_.wait(seen);
  }
}

void ThreadPool::countOut() noexcept {
  if (unfinished_.fetch_sub(1) == 1) {
    wakeIdleWaiters();
  }
}

void ThreadPool::wakeIdleWaiters() noexcept {
  idleEvents_.fetch_add(1);
  idleEvents_.notify_all();
}

bool ThreadPool::onWorkerThread() const noexcept { return currentWorkerPool == this; }

void ThreadPool::workerBody(RuntimeContext& context) {
  currentWorkerPool = this;
  try {
    workerLoop();
  } catch (const std::exception& e) {
    stopFlag_.store(true);
    wakeIdleWaiters();
    spdlog::debug("Exception in thread pool {}: {}", name_, e.what());
    context.onException(e);
  } catch (...) {
    stopFlag_.store(true);
    wakeIdleWaiters();
    spdlog::debug("Unknown exception in thread pool {}", name_);
    context.onUnknownException();
  }
}

void ThreadPool::stop() {
  spdlog::debug("Stopping thread pool {}...", name_);
  stopFlag_.store(true);
  wakeCondition_.notify_all();
  wakeIdleWaiters();
  for (auto& worker : workers_) {
    if (worker.get_id() == std::this_thread::get_id()) {
      worker.detach();  // stopped from inside a task: that worker ends at its next check
    } else if (worker.joinable()) {
      worker.join();
    }
  }
  workers_.clear();
  spdlog::debug("Thread pool {} stopped.", name_);
}

}  // namespace aerovant::concurrency
