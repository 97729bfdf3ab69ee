#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/message.hpp"
#include "core/pool_task.hpp"

namespace aerovant {
namespace {

using concurrency::Task;

struct Record {
  int value{0};
};

// Builds a task that appends `tag` to `out` and keeps `life` alive, with `padding`
// bytes of extra capture so both the in-object and the heap storage are exercised.
// With 1 byte of padding the capture is 33 bytes and fits in the task; with 200 it does not.
template <std::size_t Padding>
Task taggedTask(std::vector<std::string>& out, const char* tag, std::shared_ptr<int> life) {
  std::array<char, Padding> padding{};
  return [&out, tag, life = std::move(life), padding] { out.push_back(tag + std::to_string(padding.size())); };
}

struct StorageCase {
  const char* name;
  Task (*make)(std::vector<std::string>&, const char*, std::shared_ptr<int>);
  std::string expected;
};

TEST(PoolTask, CopiesMovesAndDestroysItsCallableWhateverTheStorage) {
  const StorageCase cases[] = {
      {"small", &taggedTask<1>, "x1"},
      {"large", &taggedTask<200>, "x200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> out;
    auto life = std::make_shared<int>(0);
    std::weak_ptr<int> watch = life;
    {
      Task original = c.make(out, "x", std::move(life));
      Task copy = original;
      Task moved = std::move(original);
      EXPECT_FALSE(static_cast<bool>(original));
      copy();
      moved();
      EXPECT_EQ(out, (std::vector<std::string>{c.expected, c.expected}));
      EXPECT_EQ(watch.use_count(), 2);  // one capture per live task, none for the moved-from one

      Task assigned;
      assigned = copy;  // copy-assign over an empty task
      copy = nullptr;
      EXPECT_EQ(watch.use_count(), 2);
      assigned = std::move(moved);  // move-assign releases what `assigned` held
      EXPECT_EQ(watch.use_count(), 1);
      assigned();
      EXPECT_EQ(out.size(), 3u);
    }
    EXPECT_TRUE(watch.expired());
  }
}

TEST(PoolTask, EmptyTasksRaiseBadFunctionCall) {
  Task fresh;
  Task cleared = [] {};
  cleared = nullptr;
  Task source = [] {};
  Task target = std::move(source);
  Task* empties[] = {&fresh, &cleared, &source};
  for (Task* task : empties) {
    EXPECT_FALSE(static_cast<bool>(*task));
    EXPECT_THROW((*task)(), std::bad_function_call);
  }
  EXPECT_NO_THROW(target());
}

TEST(PoolTask, WrapsAStdFunctionAndRunsItsCurrentTarget) {
  int calls = 0;
  std::function<void()> target = [&] { ++calls; };
  Task task = target;
  task();
  target = nullptr;  // the task took its own copy
  task();
  EXPECT_EQ(calls, 2);
}

// What pooled delivery queues: a shared callback and a message copy that keeps the record.
TEST(PoolTask, PooledDeliveryShapeKeepsCallbackAndRecordUntilDestroyed) {
  auto callback = std::make_shared<std::function<void(const Message<Record>&)>>();
  int seen = 0;
  *callback = [&](const Message<Record>& m) { seen = m.get().value; };
  std::weak_ptr<const Record> record;
  std::weak_ptr<std::function<void(const Message<Record>&)>> cb = callback;
  {
    Message<Record> message(Record{7});
    record = message.payload;
    Task task = [callback, copy = message] { (*callback)(copy); };
    callback.reset();
    EXPECT_FALSE(cb.expired());
    Task queued = std::move(task);
    queued();
    EXPECT_EQ(seen, 7);
  }
  EXPECT_TRUE(record.expired());
  EXPECT_TRUE(cb.expired());
}

}  // namespace
}  // namespace aerovant
